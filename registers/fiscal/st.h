#pragma once
// Tax rules: the list (the picker of products, operation types and the mass
// update), the rule's form and the form of its per-state ICMS rows.
void BrowseST();
void UpdateST();
void UpdateSTICMS();
