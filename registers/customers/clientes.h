#pragma once
// The customer form (the customer list calls it with the request protocol).
void UpdateCLIENTES();
