#pragma once
// The subscribers: the list that finds them by name in one municipality or
// by number in every one (one row per phone; also the contract form's
// picker), and the form of one subscriber with its phones, highlights and
// contact log, which saves a new subscriber with everything entered for it
// in one transaction.
void BROWSELUMOASSI();
void UPDATELUMOASSI();
