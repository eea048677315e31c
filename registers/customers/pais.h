#pragma once
// Countries: the list (picked by the customer form) and its form.
void BrowsePais();
void Updatepais();
