#pragma once
// Regions: the list (picked by the municipality and customer forms) and its form.
void BrwRegiao();
void Updateregiao();
