#pragma once
// The customer list; in select mode the chosen customer is left in the
// calling thread's corrent record buffer.
void BROWSECLIENTES();
