#pragma once
// Customer types: the "TPC" rows of the local table auxiliar. The list is
// the picker of the customer form.
void BrwTipoCor();
void UpdateTipoCor();
