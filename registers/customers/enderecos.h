#pragma once
// The customer's delivery and billing addresses: two small windows over the
// customer record buffer of the calling form's thread. They store nothing;
// the customer form saves the fields with the customer.
void UpdEndEntrega();
void UpdEndCobranca();
