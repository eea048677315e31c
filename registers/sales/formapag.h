#pragma once
// Payment forms of the head office with their instalment terms: the list
// (also the payment-form picker of other screens), the form and the form of
// one instalment.
void BROWSEFORMAPAG();
void UpdateFORMAPAG();
void UpdatePRAZOPAG();
