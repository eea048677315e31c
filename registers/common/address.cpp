/*
 * Edits an address directly in the owner table's buffer: the entries are bound to the caller's
 * fields, so there is nothing to copy back. Both tables are opened first and closed when the event
 * loop ends. Whenever the municipality code may have changed, its row is read again to refill the
 * two read-only texts.
 */
#include "registers/common/address.h"

#include "data/globals.h"
#include "data/tables/dulvan.h"
#include "registers/common/frame.h"
#include "registers/common/picker.h"

namespace registers {

void addressWindow(rt::db::Table& owner, const Address& a) {
    owner.open();
    municipio.open();
    std::string name, state;
    // The municipality's name and state, blank when there is none.
    auto show = [&] {
        // Code 0 is never looked up. After a failed read the buffer is cleared again, so the
        // previous municipality's name cannot stay beside the new code.
        municipio.clear();
        municipio.rec.id = a.municipality;
        bool found = a.municipality != 0 && municipio.get("KEYID") == 0;
        if (!found) municipio.clear();
        name = std::string(municipio.rec.nome.clipped());
        state = std::string(municipio.rec.estado.clipped());
        return found;
    };

    rt::ui::Window w(a.caption, 520, 150);
    auto street = w.entry("Endereço:", a.street, a.streetPicture);
    w.entry("Bairro:", a.district, "s20");
    auto cep = w.entry("CEP:", a.postcode, a.postcodePicture);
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
            if (a.postcodeAccepted) a.postcodeAccepted();
        } else if (e.accepted(mun)) {
            if (!show()) {
                // The picker leaves the chosen row in the municipio buffer, so its id must be
                // taken before show() clears that buffer.
                if (pickWith("BROWSEMUNIC")) a.municipality = municipio.rec.id;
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
    owner.close();
    // Set however the window was closed; callers cannot tell from it whether a field was edited.
    GlobalResponse = RequestCancelled;
}

}  // namespace registers
