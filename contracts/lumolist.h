#pragma once
// Directory editions: the list (the menu's Movimento > Lista, and the edition
// picker of the contract form, the billing run, the reports and the
// typesetting export) and its form.
void BROWSELUMOLIST();
void Updatelumolist();
