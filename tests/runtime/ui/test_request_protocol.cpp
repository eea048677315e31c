// A list calls its form and the form calls a picker, all on one thread; the
// row travels back in the thread's record buffer, as the register frame does.
#include <gtest/gtest.h>

#include <string>

#include "runtime/proc/thread.h"
#include "runtime/ui/headless/driver.h"
#include "runtime/ui/window.h"

using namespace rt::ui;
using rt::ui::headless::Driver;

namespace {

struct CidadeRecord {
    rt::Long id = 0;
    rt::String<30> nome;
};
struct ClienteRecord {
    rt::String<40> nome;
    rt::Long id_cidade = 0;
};
// One of each per thread, as the table layer keeps them.
thread_local CidadeRecord cidade;
thread_local ClienteRecord cliente;
thread_local int GlobalRequest = 0, GlobalResponse = 0;

const std::vector<std::pair<int, std::string>> cidades = {{1, "Curitiba"}, {2, "Londrina"}, {3, "Maringá"}};

bool getCidade(int id) {
    for (auto& [k, n] : cidades)
        if (k == id) {
            cidade.id = k;
            cidade.nome = n;
            return true;
        }
    return false;
}

// The picker: the cities list in select mode.
void BrowseCidades() {
    int request = GlobalRequest;
    GlobalRequest = GlobalResponse = 0;
    int response = 2;
    VectorSource rows;
    for (auto& [k, n] : cidades) rows.add({std::to_string(k), n});
    Window w("Cidades", 300, 200);
    auto list = w.list({{"Id", "n04"}, {"Nome", "s30"}}).source(rows);
    auto select = w.button("&Selecionar").isDefault();
    auto fechar = w.button("&Fechar");
    select.hide(request != 4);
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(select)) {
            if (list.current()) getCidade(std::stoi(list.current()->cells[0]));
            response = 1;
            w.close();
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
    GlobalResponse = response;
}

// The form: the city field looks its value up, and calls the picker when
// no city has that id.
void UpdateCliente() {
    int action = GlobalRequest;
    GlobalRequest = GlobalResponse = 0;
    int response = 2;
    rt::String<30> nomeCidade;
    Window w(action == 1 ? "Novo" : "Editar", 300, 160);
    auto nome = w.entry("Nome:", cliente.nome, "s40");
    auto idCidade = w.entry("Cidade:", cliente.id_cidade, "n04");
    w.entry("", nomeCidade, "s30").readOnly().beside();
    auto ok = w.button("&Ok");
    auto cancela = w.button("&Cancela");
    w.open();
    while (auto e = w.next()) {
        if (e.open()) {
            w.select(nome);
        } else if (e.accepted(idCidade)) {
            if (getCidade(cliente.id_cidade)) {
                nomeCidade = cidade.nome;
            } else {
                cidade.id = cliente.id_cidade;
                GlobalRequest = 4;
                BrowseCidades();
                if (GlobalResponse == 1) {
                    cliente.id_cidade = cidade.id;
                    nomeCidade = cidade.nome;
                } else {
                    w.select(idCidade);
                }
            }
            w.display();
        } else if (e.pressed(ok)) {
            response = 1;
            w.close();
        } else if (e.pressed(cancela)) {
            w.close();
        }
    }
    GlobalResponse = response;
}

// The list: "&Novo" calls the form and shows what it saved.
void BrowseClientes(std::string* lastSaved, const char* caption = "Clientes") {
    GlobalRequest = GlobalResponse = 0;
    Window w(caption, 400, 300);
    auto novo = w.button("&Novo");
    auto fechar = w.button("&Fechar");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(novo)) {
            cliente = ClienteRecord{};
            GlobalRequest = 1;
            UpdateCliente();
            if (GlobalResponse == 1)
                *lastSaved = std::string(cliente.nome.clipped()) + "/" + std::to_string(cliente.id_cidade);
        } else if (e.pressed(fechar)) {
            w.close();
        }
    }
}

}  // namespace

TEST(RequestProtocol, ListFormAndPickerOnOneThread) {
    Driver d;
    std::string saved;
    int listThread = d.start([&] { BrowseClientes(&saved); });
    auto list = d.window("Clientes");
    list.press("&Novo");

    auto form = d.window("Novo");
    EXPECT_FALSE(list.enabled());          // held by its called form
    EXPECT_EQ(form.focused(), "Nome:");
    form.enter("Nome:", "Padaria Sol");
    EXPECT_EQ(form.focused(), "Cidade:");  // Enter moved on like Tab
    form.enter("Cidade:", "99");           // no such city: the picker opens

    auto picker = d.window("Cidades");
    EXPECT_FALSE(form.enabled());
    EXPECT_TRUE(picker.visible("&Selecionar"));
    EXPECT_EQ(picker.rows("Id").size(), 3u);
    EXPECT_EQ(picker.rows("Id")[0][0], "0001");
    picker.highlight("Id", 1);
    picker.key(Key::Enter);                // Enter in the list presses the default button
    EXPECT_FALSE(picker.open());

    EXPECT_TRUE(form.enabled());
    EXPECT_EQ(form.shows("Cidade:"), "0002");
    EXPECT_EQ(form.shows("#5"), "Londrina");
    form.press("&Ok");
    EXPECT_FALSE(form.open());
    EXPECT_EQ(saved, "Padaria Sol/2");
    EXPECT_TRUE(list.enabled());

    // Cancelling the picker keeps the user on the field.
    list.press("&Novo");
    form = d.window("Novo");
    form.enter("Cidade:", "7");
    d.window("Cidades").press("&Fechar");
    EXPECT_EQ(form.focused(), "Cidade:");
    EXPECT_EQ(form.shows("Cidade:"), "0007");
    form.press("&Cancela");
    EXPECT_EQ(saved, "Padaria Sol/2");
    EXPECT_GT(listThread, 0);
}

TEST(RequestProtocol, TwoListsOnTwoThreadsKeepTheirOwnBuffers) {
    Driver d;
    std::string savedA, savedB;
    d.start([&] { BrowseClientes(&savedA, "Clientes A"); }, "A");
    d.start([&] { BrowseClientes(&savedB, "Clientes B"); }, "B");
    auto a = d.window("Clientes A"), b = d.window("Clientes B");

    // Both forms open at once, one per thread; each fills its own buffer.
    a.press("&Novo");
    auto formA = d.window("Novo");
    EXPECT_TRUE(b.enabled());              // the other procedure's window stays usable
    b.press("&Novo");
    auto formB = d.window("Novo");
    EXPECT_NE(formA.id(), formB.id());
    formA.enter("Nome:", "Alfa");
    formB.enter("Nome:", "Bravo");
    formB.enter("Cidade:", "3");
    formA.enter("Cidade:", "1");
    formB.press("&Ok");
    formA.press("&Ok");
    EXPECT_EQ(savedA, "Alfa/1");
    EXPECT_EQ(savedB, "Bravo/3");
}
