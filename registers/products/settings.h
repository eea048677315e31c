#pragma once
// The company settings record (tolvamip) as the product screens read it: its
// first record, read again each time (another station may have changed it).
namespace products {

// Reads it into tolvamip's buffer; false (buffer cleared) when it cannot.
bool readSettings();

}  // namespace products
