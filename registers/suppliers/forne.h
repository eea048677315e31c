#pragma once
// The supplier form and its pickup-address window, over the forne record
// buffer of the calling list's thread.
void UpdateFORNE();
// Edits the pickup fields of the buffer in place; the form saves them.
void UpdEndColeta();
