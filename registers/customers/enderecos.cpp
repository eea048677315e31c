#include "registers/customers/enderecos.h"

#include <string>

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"
#include "registers/customers/clientes_campos.h"
#include "runtime/ui/window.h"

namespace {

struct Address {
    const char* caption;
    rt::Text& street;
    rt::Text& district;
    rt::Text& cep;
    rt::Long& municipality;
};

void addressWindow(const Address& a) {
    corrent.open();
    municipio.open();
    std::string name, state;
    // The municipality's name and state, blank when there is none.
    auto show = [&] {
        municipio.clear();
        municipio.rec.id = a.municipality;
        bool found = a.municipality != 0 && municipio.get("KEYID") == 0;
        if (!found) municipio.clear();
        name = std::string(municipio.rec.nome.clipped());
        state = std::string(municipio.rec.estado.clipped());
        return found;
    };

    rt::ui::Window w(a.caption, 520, 150);
    auto street = w.entry("Endereço:", a.street, "s50");
    w.entry("Bairro:", a.district, "s20");
    auto cep = w.entry("CEP:", a.cep, "s9");
    auto mun = w.entry("Município:", a.municipality, "n06");
    w.entry("", name, "s30").readOnly(true).beside();
    w.entry("Estado:", state, "s2").readOnly(true).beside();
    auto close = w.button("&Fechar");
    show();
    w.open();
    w.display();
    w.select(street);
    while (auto e = w.next()) {
        if (e.accepted(cep)) {
            a.cep = clientes::postalCode(a.cep.str());
        } else if (e.accepted(mun)) {
            if (!show()) {
                if (registers::pickWith("BROWSEMUNIC")) a.municipality = municipio.rec.id;
                else w.select(mun);
                show();
            }
        } else if (e.gainedFocus()) {
            show();
        } else if (e.pressed(close)) {
            w.close();
        }
        if (w.isOpen()) w.display();
    }
    municipio.close();
    corrent.close();
    GlobalResponse = registers::RequestCancelled;
}

}  // namespace

void UpdEndEntrega() {
    auto& c = corrent.rec;
    addressWindow({"Endereço de Entrega", c.e_ender, c.e_bairr, c.e_cep, c.id_municipio_entrega});
}

void UpdEndCobranca() {
    auto& c = corrent.rec;
    addressWindow({"Endereço de Cobrança", c.c_ender, c.c_bairr, c.c_cep, c.id_municipio_cobranca});
}
