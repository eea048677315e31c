#pragma once
// Business units of the current company: the list (the product form's picker)
// and the exported form.
void BrowseUEN();
void UPDATEUEN();
