#pragma once
// A product that only the database holds (another program wrote it, or the
// local file lost it) gets its local record back from its row before the
// product form opens on it.

namespace products {

// Writes the local record of the row in sisprod from its values (left in
// produto) and audits it as "Recuperado SQL". False when nothing was written:
// the row has no number, a value would not fit the local record whole (the
// message names the field), or the local add failed (its message shown).
bool restoreLocal();

}  // namespace products
