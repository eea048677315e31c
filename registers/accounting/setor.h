#pragma once
// Sectors of the company, to which the financial accounts' costs are
// apportioned: the list (a picker of the rate form) and its form.

void BrwSetor();
void Updatesetor();
