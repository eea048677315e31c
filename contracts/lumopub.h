#pragma once
// Advertising kinds: the list (the contract form's picker, where kinds are
// also added, changed and deleted) and its form.
void BROWSELUMOPUB();
void Updatelumopub();
