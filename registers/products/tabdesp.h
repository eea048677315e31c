#pragma once
// Expense-rate sets for sale prices, per company and date: the list (the
// business-unit form's picker) and its form.
void BrwTabDesp();
void Updatetabdesp();
