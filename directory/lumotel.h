#pragma once
// The form of one telephone number, a subscriber's own or one of its
// highlights', called on the caller's thread by the subscriber and highlight
// forms with the `lumotel` buffer and the request protocol. Every saved
// change of a number is added to the thread's change description.

void UPDATELUMOTEL();
