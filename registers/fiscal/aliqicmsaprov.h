#pragma once
// The monthly ICMS credit rate a Simples Nacional company states on its
// invoices: one rate per company and month. Opened from the tax-rule list.
void BrowseAliqIcmsAprov();
void Updatealiqicmsaprov();
