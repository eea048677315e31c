#pragma once
// The number of a new product: products of one group, or of one item type,
// get consecutive numbers, and the number proposed is free in both stores.
// It is reserved by adding the local record at once (the frame's automatic
// numbering).
#include <string>

#include "registers/common/frame.h"

namespace products {

// Sets PRO:ID of the record in produto to the number proposed for it: after
// the product of its group (PRO:GRUPO), else of its item type (SISPROD:TIPO in
// sisprod), else of the row company, created last below 900000; then the
// first number from there that neither store has. 0, or the error of a query
// or read that failed (the database's message was shown).
int ProximoIdProduto();
// The frame's numbering step for the product form (Form::autoNumber): the
// local file read (warning 35 on an error other than an empty file), then
// ProximoIdProduto. produto must be open.
int numberNewProduct();
// After the reservation is held: the code becomes the number with six digits.
void codeFromNumber();
// Before warning 25: a record whose model and dimensions are those of the
// product's (a duplicated family member) is named "Id Produto Modelo".
void sayModelKeyTaken();
// The reservation outside a form: the record in produto (as prepared) is
// numbered, added and held; `position` gets the added record's position.
registers::Reservation reserveNumber(std::string& position);

}  // namespace products
