/*
 * Opens the delivery and billing address windows through one helper; they differ only in caption
 * and in the group of corrent fields handed over.
 */
#include "registers/customers/enderecos.h"

#include "data/tables/tov.h"
#include "registers/common/address.h"
#include "registers/customers/clientes_campos.h"

namespace {

// The fields come by reference, so the window and the postal code lambda change the record buffer
// itself.
void customerAddress(const char* caption, rt::Text& street, rt::Text& district, rt::Text& cep, rt::Long& municipality) {
    registers::addressWindow(corrent, {caption, street, "s50", district, cep, "s9", municipality,
                                       [&cep] { cep = clientes::postalCode(cep.str()); }});
}

}  // namespace

void UpdEndEntrega() {
    auto& c = corrent.rec;
    customerAddress("Endereço de Entrega", c.e_ender, c.e_bairr, c.e_cep, c.id_municipio_entrega);
}

void UpdEndCobranca() {
    auto& c = corrent.rec;
    customerAddress("Endereço de Cobrança", c.c_ender, c.c_bairr, c.c_cep, c.id_municipio_cobranca);
}
