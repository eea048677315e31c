#pragma once
// The supplier list; in select mode the chosen supplier is left in the
// calling thread's forne record buffer.
void BROWSEFORNECEDORES();
