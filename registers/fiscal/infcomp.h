#pragma once
// Fiscal remarks: the standard complementary-information texts of fiscal
// documents, kept for the head office. The list is the picker of tax rules,
// operation types and customers (select mode: the remark in tabobsfiscal's
// record buffer).
void BrowseInfComp();
void UpdInfComp();
