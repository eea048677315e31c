#pragma once
// Product groups and sub-groups of the head office: the list (the product
// form's and list's group and sub-group picker) and its form.
//
// The list's request: 101 picks a group, 102 a sub-group; 4 picks the kind
// glo::escolha names (2 group, 3 sub-group, else either).
void BrowseGrupos();
void UpdateGRUPO();
