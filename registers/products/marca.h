#pragma once
// Brands of the head office: the list (the product form's brand picker) and its form.
void BrowseMARCA();
void UpdateMARCA();
