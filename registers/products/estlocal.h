#pragma once
// Stock locations, shared by every company: the list (the product and
// operation-type forms' picker) and its form.
void BrwEstLocal();
void Updateestlocal();
