#pragma once
// Operation types ("Tipo Entrada/Saída"): the list, also the picker of the
// customer form; the form with its accounting row and exclusive tax-rule
// pairs; the form of its CFOP rows.
void BRWTES();
void updTES();
void UpdateTESxCFOP();
