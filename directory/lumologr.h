#pragma once
// Street types: the abbreviations written before a street name ("Av.",
// "Rua") with their long form.
void BROWSELUMOLOGR();
void UPDATELUMOLOGR();
