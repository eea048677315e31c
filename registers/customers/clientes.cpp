// The customer form: the customer record over six tabs, the codes of other
// registers it refers to (read, or picked from their lists), the checks of
// its fields, its field rights and drop lists.
#include "registers/customers/clientes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/calbet.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/tov.h"
#include "platform/utils.h"
#include "registers/common/frame.h"
#include "registers/common/guarded.h"
#include "registers/common/picker.h"
#include "registers/customers/clientes_campos.h"
#include "registers/customers/clientes_gravar.h"
#include "registers/customers/enderecos.h"
#include "registers/customers/socios.h"
#include "registers/customers/staging.h"
#include "registers/customers/autxml.h"
#include "runtime/core/datetime.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

using namespace registers;

namespace {

// The field rights of this form, separated by "|". A field is tied to one by repeating its exact
// text in right(), so a renamed right must be changed in both places.
constexpr const char* Rights = "Controle do Crédito|ST Especifica|TES|Suf. CNPJ/CPF|Pauta de Preço";
constexpr const char* Credit = "Controle do Crédito";

void warn(std::string_view text) { rt::ui::message(text, "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok); }

// Reads the row whose key `set` puts into the buffer; a missing row leaves
// the buffer cleared, so its description shows blank.
bool readRow(rt::db::Table& t, std::string_view key, const std::function<void()>& set) {
    // Cleared before the key is set, so that no field of the row read earlier stays in the buffer
    // beside the new key.
    t.clear();
    set();
    if (t.get(key) == 0) return true;
    t.clear();
    return false;
}

// A field and its prompt on the row of the control before them.
void nextTo(const Field& f) {
    // A prompt is made just before its field and so has the id one lower. Moving the prompt is
    // what puts the pair on the previous row, so this suits only fields declared with a prompt.
    auto c = f.control();
    rt::ui::Control(&c.window(), c.id() - 1).beside();
}

std::string cut(std::string_view text, std::size_t n) { return std::string(rt::charPrefix(rt::clip(text), n)); }

// The form's state while it runs: the texts shown beside the codes, the
// controls its rules reach and the tabs by person kind.
struct Screen {
    // Set right after the form is built; refresh() and the field checks reach the form through it.
    Form* form = nullptr;
    // Filled by refresh() from the rows the codes refer to; the read-only entries beside the codes
    // are bound to them.
    std::string municipio, estado, pais, vendedor[3], regiao, tipo, formapag, moeda, obsnf, tes, transp, redesp;
    // Days from today to the credit expiry. It is derived from the record's date on each refresh
    // and is not stored itself.
    rt::Long dias = 0;
    // The shares of sales as typed, before they go into their bytes.
    std::array<rt::Long, 3> shares{};
    rt::ui::Prompt documento;
    rt::ui::Control pf, pj1, pj2, countryField, entrega, cobranca, id;
    rt::ui::Choice pauta;
    std::array<rt::ui::Choice, 3> bancos;
    // Where Tab from a tab's last field goes instead of Ok, by tab.
    std::vector<int> tabStarts;   // control id of each tab, in order
    // Indexed by hopFromOk(): the order here is fixed by the numbers used there and in declare().
    std::array<rt::ui::Control, 4> hopTo;   // civil status, trade name, payment form, foundation date
    // (from the second company tab the focus goes on to the partners list)
    int lastField = 0;
    // When set, a new customer is given the current company's id.
    bool perCompany = false;
    clientes::SaveFields saveFields;
    // The baseline that the credit offer and the audit lines compare the saved record with.
    CorrentRecord before;   // the customer as the form read or primed it
    clientes::CreditCopy credit;   // agreed at this confirm
    // Holds a new customer's partners until its save moves them to the real table under the
    // customer's id.
    clientes::Staging partners{"dulvan.socios", "socios_novos",
                               "id_socio, id_cliente, nome, cpf, naciona, ma_entrada, vl_quotas, funcao", "id_cliente"};
    clientes::Staging authorised{"dulvan.autorizadoxml", "autorizadoxml_novos", "tab_origem, id_origem, tipo, cnpj_cpf",
                                 "id_origem"};
    // Null until declare() has made the list, so its users test it first.
    InnerList* partnerList = nullptr;
};

bool readMunicipio(rt::Long id) { return readRow(municipio, "KEYID", [id] { municipio.rec.id = id; }); }
bool readPais(rt::Long code) { return readRow(pais, "KEY_CODIGO", [code] { pais.rec.cod_pais = code; }); }
// A row of a company's register by its code (key KEYCODIGO).
template <class R>
bool readCoded(rt::db::TableOf<R>& t, rt::Long R::*code, rt::Long R::*company, rt::Long of, rt::Long value) {
    // Codes repeat between companies, so both parts of the key are set. The member pointers let
    // tables with different record types share this one reader.
    return readRow(t, "KEYCODIGO", [&] {
        t.rec.*code = value;
        t.rec.*company = of;
    });
}
bool readVendedor(rt::Long code) {
    return readCoded(vendedor, &VendedorRecord::codigo, &VendedorRecord::id_empresa, glo::id_empmatriz, code);
}
bool readRegiao(rt::Long id) { return readRow(regiao, "PK_REGIAO", [id] { regiao.rec.id_regiao = id; }); }
// The register holds several kinds of row under one key; "TPC" selects the customer types.
bool readTipo(rt::Long code) {
    return readRow(auxiliar, "KEYTIPO", [code] {
        auxiliar.rec.tipo = "TPC";
        auxiliar.rec.codigo = code;
    });
}
// Accounts are looked up under the accounting company, unlike the representatives, payment forms
// and operation types, which use glo::id_empmatriz.
bool readConta(rt::Long code) {
    return readCoded(ctbconta, &CtbcontaRecord::codigo, &CtbcontaRecord::id_empresa, glo::id_empctb, code);
}
bool readFormapag(rt::Long code) {
    return readCoded(formapag, &FormapagRecord::codigo, &FormapagRecord::id_empresa, glo::id_empmatriz, code);
}
bool readMoeda(rt::Long id) { return readRow(moeind, "KEYID", [id] { moeind.rec.id = id; }); }
bool readObsNf(rt::Long code) {
    return readRow(tabobsfiscal, "KEYCODIGO", [code] {
        tabobsfiscal.rec.codigo = code;
        tabobsfiscal.rec.tipo = "I";
        tabobsfiscal.rec.id_empresa = glo::id_empmatriz;
    });
}
bool readTes(rt::Long code) {
    return readCoded(tes, &TesRecord::codigo, &TesRecord::id_empresa, glo::id_empmatriz, code);
}
bool readTransp(rt::Long id) { return readRow(transp, "KEYID", [id] { transp.rec.id = id; }); }
bool readTpcobr(rt::Long id) { return readRow(tpcobr, "KEYID", [id] { tpcobr.rec.id = id; }); }

// Tabs and the document's prompt by person kind.
void showTabs(Screen& s) {
    // Kind 2 shows the natural person's tab, and kinds 1 and 3 both company tabs. With any other
    // value all three stay hidden.
    rt::Byte kind = corrent.rec.pesso;
    bool company = kind == 1 || kind == 3;
    s.pf.hide(kind != 2);
    s.pj1.hide(!company);
    s.pj2.hide(!company);
    s.documento.text(clientes::documentPrompt(kind));
}

// The rows the codes refer to, read again and shown.
void refresh(Screen& s) {
    // While the form runs its checks for a save nothing is read again, so the buffers and texts
    // stay as the last refresh left them. Checks that look at a buffer during validation rely on
    // this.
    if (s.form->validating()) return;
    auto& c = corrent.rec;
    readObsNf(c.cod_obs_nf);
    s.obsnf = cut(tabobsfiscal.rec.descr_resumida.str(), 50);
    showTabs(s);
    // A code that repeats one read just before (the carriers, the
    // representatives, often all 0) is not read again: the buffer holds its row.
    s.transp = readTransp(c.id_transportadora) ? cut(transp.rec.nome.str(), 30) : std::string();
    // An unsuccessful read leaves the text empty instead of showing the previous carrier's name.
    s.redesp = c.id_redesp == c.id_transportadora ? s.transp
               : readTransp(c.id_redesp)          ? cut(transp.rec.nome.str(), 30)
                                                  : std::string();
    readMunicipio(c.id_municipio);
    s.municipio = cut(municipio.rec.nome.str(), 30);
    s.estado = std::string(municipio.rec.estado.clipped());
    // The municipality decides the country: a state other than "EX" forces code 1058 into the
    // record and locks the field. This must come after the municipality is read and before the
    // country is. With no municipality the country stays open to the user.
    bool brazilian = !s.estado.empty() && s.estado != "EX";
    if (brazilian) c.cod_pais = 1058;
    s.countryField.enable(!brazilian);
    const rt::Long codes[3] = {c.cod_vendedor, c.cod_vendedor2, c.cod_vendedor3};
    for (int i = 0; i < 3; ++i) {
        // Only the code just before is compared, because the buffer holds one row: 5, 5, 7 takes
        // two reads and 5, 7, 5 takes three.
        if (i == 0 || codes[i] != codes[i - 1]) readVendedor(codes[i]);
        s.vendedor[i] = cut(vendedor.rec.nome.str(), i == 0 ? 30 : 20);
    }
    readFormapag(c.cod_formapag);
    s.formapag = cut(formapag.rec.descr.str(), 30);
    readTipo(c.id_tipo);
    s.tipo = cut(auxiliar.rec.descricao.str(), 40);
    readRegiao(c.id_regiao);
    s.regiao = cut(regiao.rec.descricao.str(), 40);
    readPais(c.cod_pais);
    s.pais = cut(pais.rec.nome_pais.str(), 40);
    readMoeda(c.id_moeda);
    s.moeda = cut(moeind.rec.d_sing.str(), 45);
    readTes(c.cod_tes);
    s.tes = cut(tes.rec.descr.str(), 50);
    // The typed shares are loaded from the record again, so the entries show what is stored.
    s.shares = {c.perc_vendas1, c.perc_vendas2, c.perc_vendas3};
    // An expiry 30 days ahead gives 30; a past or empty date gives 0, never a negative number.
    s.dias = c.vencto_cred.day > 0 ? std::max<rt::Long>(0, c.vencto_cred.day - rt::today()) : 0;
    s.form->display();
}

// A code of another register typed into a field: its row is read; when there
// is none (0 included), that register's list picks one, whose value the field
// takes. False when the list was cancelled: the focus goes back.
bool lookup(Screen& s, rt::Long& value, bool (*read)(rt::Long), const std::function<bool()>& pick,
            const std::function<rt::Long()>& chosen) {
    // During a save's validation no list may open, so the code is accepted as it stands here.
    if (s.form->validating()) return true;
    bool ok = true;
    // A code of 0 is not even read and goes straight to the list. After a choice the picked row is
    // in the register's buffer, from which `chosen` takes the value.
    if (value == 0 || !read(value)) {
        ok = pick();
        if (ok) value = chosen();
    }
    // Also run after a cancelled list, since browsing may have moved the buffer away from the row
    // of the record's own code.
    refresh(s);
    return ok;
}

// ---- field checks ------------------------------------------------------------

bool documentAccepted(Screen& s) {
    auto& c = corrent.rec;
    rt::Byte kind = c.pesso;
    // Normalised first, so that the checks and the duplicate search below work on the same form
    // that is saved.
    c.cgcpf = clientes::document(c.cgcpf.str(), kind);
    s.form->display();
    std::string doc(c.cgcpf.clipped());
    // An empty document is not refused at this point; only a filled one is validated for its kind.
    if (kind == 1 && !doc.empty() && !utils::CNPJ(doc, 1)) return false;
    if (kind == 2 && !doc.empty() && !utils::CPF(doc)) {
        warn("CPF Inválido!");
        return false;
    }
    // Kind 3 is accepted without the validation and without the duplicate search.
    if (kind == 3) return true;
    std::string found = QUERYSQL(clientes::duplicateQuery(c.id, c.id_empresa, doc, c.suf_cgcpf.str()));
    if (found.empty()) return true;
    char id[16];
    // The id is shown in six digits: 42 appears as "000042".
    std::snprintf(id, sizeof id, "%06ld", std::strtol(found.c_str(), nullptr, 10));
    // The name comes from the second column of the row the duplicate query has just left in `sql`,
    // so no other query may run between them.
    warn("Correntista já cadastrado!|Id: " + std::string(id) + "|Nome/Razão: " + std::string(sql.rec.c2.clipped()));
    return false;
}

bool postalCodeAccepted(Screen& s) {
    auto& c = corrent.rec;
    c.cep = clientes::postalCode(c.cep.str());
    s.form->display();
    // The suggestion is made only when the code is typed. Repeating it during the save would
    // replace a municipality the user chose afterwards.
    if (s.form->validating()) return true;
    std::string id = QUERYSQL(clientes::suggestionQuery(c.id, c.cep.str()));
    if (!id.empty()) c.id_municipio = static_cast<rt::Long>(std::strtol(id.c_str(), nullptr, 10));
    refresh(s);
    return true;
}

bool regionAccepted(Screen& s) {
    if (!lookup(s, corrent.rec.id_regiao, readRegiao, [] { return pickWith("BrwRegiao"); },
                [] { return regiao.rec.id_regiao; }))
        return false;
    // The lookup's refresh has left this customer's region in the buffer. A region that was not
    // found leaves it cleared, which counts as inactive too, so a customer cannot pass without a
    // region.
    if (regiao.rec.ativa == 0) {
        warn("Região selecionada não esta ativa!");
        return false;
    }
    return true;
}

bool operationTypeAccepted(Screen& s) {
    if (!lookup(s, corrent.rec.cod_tes, readTes, [] { return pickWith("BRWTES"); }, [] { return tes.rec.codigo; }))
        return false;
    // Code 0 is excepted because a cleared buffer would otherwise read as an inactive type: unlike
    // the region, this code may be absent when the form is validated.
    if (corrent.rec.cod_tes != 0 && tes.rec.ativo == 0) {
        warn("Tipo E/S inativo!");
        return false;
    }
    return true;
}

bool collectionTypeAccepted(Screen& s) {
    refresh(s);
    // This code has no list to pick from and refresh() does not read its table, so the row is read
    // here, during validation as well. Zero means none and is accepted.
    if (corrent.rec.id_tpcobr != 0 && !readTpcobr(corrent.rec.id_tpcobr)) {
        warn("Tipo de Cobrança inválido!");
        return false;
    }
    return true;
}

// A share of sales is a byte shown in three digits: 0 to 100 only.
bool shareAccepted(Screen& s, int i) {
    rt::Byte* shares[3] = {&corrent.rec.perc_vendas1, &corrent.rec.perc_vendas2, &corrent.rec.perc_vendas3};
    // The entry works on a wider number because the conversion to a byte would wrap: 300 would be
    // stored as 44 and pass for a valid share.
    auto& typed = s.shares[static_cast<std::size_t>(i)];
    if (typed >= 0 && typed <= 100) {
        *shares[i] = static_cast<rt::Byte>(typed);
        return true;
    }
    // A refused value is replaced by the one still in the record, so the entry never keeps a
    // number that was not stored.
    typed = *shares[i];
    s.form->display();
    warn("O percentual sobre as vendas vai de 0 a 100.");
    return false;
}

// The tab holding a control (tabs are made before their controls).
int tabOf(const Screen& s, int control) {
    // Ids grow in the order controls are made, so the last tab whose id lies below the control's
    // holds it. With tabs at 1, 60 and 90, control 75 is in tab 1, counting from 0. A control
    // before the first tab gives -1.
    int tab = -1;
    for (std::size_t i = 0; i < s.tabStarts.size(); ++i)
        if (control > s.tabStarts[i]) tab = static_cast<int>(i);
    return tab;
}

// Tab or Enter reaching "&OK" goes on to a field of another tab.
void hopFromOk(Screen& s) {
    rt::ui::Control to;
    // The case numbers follow the order in which declare() makes the tabs: 0 the main one, 1 the
    // natural person's, 2 and 3 the company's, 4 and 5 the further information. Inserting or
    // moving a tab means renumbering them.
    switch (tabOf(s, s.lastField)) {
    case 0:
        if (corrent.rec.pesso == 2) to = s.hopTo[0];
        else if (corrent.rec.pesso == 1 || corrent.rec.pesso == 3) to = s.hopTo[1];
        break;
    case 1:
    case 4: to = s.hopTo[2]; break;
    case 2: to = s.hopTo[3]; break;
    case 3:
        if (s.partnerList) to = s.partnerList->listBox();
        break;
    default: break;
    }
    // No target leaves the focus on the button, as happens from the last tab.
    if (to) s.form->window().select(to);
}

// ---- drop lists -----------------------------------------------------------------

void fillPriceLists(Screen& s) {
    // The first choice stores 0, for a customer without a price list, and is there even when the
    // query finds nothing.
    std::vector<rt::ui::Choice::Item> items{{"000000 - Sem pauta", "0"}};
    // An answer of "1" means that the first row is already in `sql`, so the loop uses it before it
    // asks for the next.
    if (QUERYSQL("SELECT codigo, descricao FROM dulvan.pauta WHERE ativo = 1 ORDER BY codigo", &sql) == "1")
        do {
            char code[16];
            long n = std::strtol(std::string(sql.rec.c1.clipped()).c_str(), nullptr, 10);
            // The zeros are for display only: code 12 is shown as "000012" but stored as "12", the
            // form the record's number matches.
            std::snprintf(code, sizeof code, "%06ld", n);
            items.push_back({std::string(code) + " - " + std::string(sql.rec.c2.clipped()), std::to_string(n)});
        } while (sql.next() == 0);
    s.pauta.items(std::move(items));
}

void fillBearers(Screen& s) {
    // The blank choice stores 0, so that a bank can be left out or removed.
    std::vector<rt::ui::Choice::Item> items{{"", "0"}};
    if (QUERYSQL("SELECT id, nome FROM " + portador.decl().physical() + " WHERE cobra <> 0 ORDER BY id", &sql) == "1")
        do {
            items.push_back({cut(sql.rec.c2.str(), 30), std::string(sql.rec.c1.clipped())});
        } while (sql.next() == 0);
    // One query serves the three bank fields, which offer the same choices.
    for (auto& b : s.bancos) b.items(items);
}

// The tables the form reads, open while it runs (the system options' too,
// which every save reads).
struct Tables {
    // Only the tables this object managed to open are listed, so only those are closed when the
    // form ends.
    std::vector<rt::db::Table*> opened;
    Tables() {
        for (rt::db::Table* t : std::initializer_list<rt::db::Table*>{
                 &auxiliar, &cfgsis, &ctbconta, &formapag, &moeind, &municipio, &pais, &pauta, &portador, &regiao,
                 &tabobsfiscal, &tes, &tpcobr, &transp, &vendedor})
            if (t->open() == 0) opened.push_back(t);
    }
    ~Tables() {
        for (auto* t : opened) t->close();
    }
};

// The order of declaration matters: prompts are found by the id before their field's and tabs by
// ids that grow. The checks keep references to the Screen, which must therefore outlive the form.
void declare(Form& f, Screen& s) {
    auto& c = corrent.rec;
    // A check that refuses nothing: it shows again what depends on the field just changed.
    auto after = [&s](Form&) {
        refresh(s);
        return true;
    };
    // Shows the description of the code declared just before it, on the same row. The text is
    // taken by reference and must be one that lives as long as the form.
    auto named = [](rt::ui::Container tab, std::string& text, const char* picture) {
        tab.entry("", text, picture).readOnly(true).beside();
    };
    auto picker = [](const char* name) { return [name] { return pickWith(name); }; };

    // "Cadastro"
    // Every tab packs its rows, so that the form fits the frame.
    auto tab = [&f](const char* caption) {
        auto t = f.tab(caption);
        t.handle().packed();
        return t;
    };
    auto t = tab("Cadastro");
    s.tabStarts.push_back(t.handle().id());
    // Changing the person kind switches the tabs and the document's prompt at once, through
    // refresh().
    f.options("Pessoa:", c.pesso, " Jurídica|#1| Física|#2| Exportação|#3").check(after);
    auto doc = s.saveFields.document = f.entry("CNPJ:", c.cgcpf, utils::CnpjCpfPicture).check([&s](Form&) { return documentAccepted(s); });
    s.documento = rt::ui::Prompt(&f.window(), doc.control().id() - 1);   // made just before its field
    nextTo(f.entry("Sufixo:", c.suf_cgcpf, "s3").tip("Sufixo do CNPJ/CPF").right("Suf. CNPJ/CPF"));
    nextTo(f.entry("Nome/Razão:", c.razao, "s65"));
    f.entry("Endereço:", c.endereco, "s50");
    nextTo(f.entry("Nº:", c.num_endereco, "s20"));
    f.entry("Complemento:", c.compl_, "s25");
    nextTo(f.entry("Caixa Postal:", c.cxpostal, "n05b"));
    nextTo(f.entry("Bairro:", c.bairr, "s20"));
    s.saveFields.postalCode = f.entry("CEP:", c.cep, "s9").check([&s](Form&) { return postalCodeAccepted(s); });
    // The delivery address has a form of its own; the rows behind this form's codes are read again
    // when it returns.
    s.entrega = f.button("End. &Entrega", [&s](Form&) {
        UpdEndEntrega();
        refresh(s);
    });
    s.cobranca = f.button("End. Co&brança", [&s](Form&) {
        UpdEndCobranca();
        refresh(s);
    });
    s.entrega.beside();
    s.cobranca.beside();
    f.entry("Município:", c.id_municipio, "n06").check([&s](Form&) {
        return lookup(s, corrent.rec.id_municipio, readMunicipio, [] { return pickWith("BROWSEMUNIC"); },
                      [] { return municipio.rec.id; });
    });
    named(t, s.municipio, "s30");
    named(t, s.estado, "s2");
    auto country = f.entry("País:", c.cod_pais, "n05");
    nextTo(country);
    // The control is kept because refresh() locks it whenever the municipality is a Brazilian one.
    s.countryField = country.tip("Código do Pais - BCB").check([&s](Form&) {
        return lookup(s, corrent.rec.cod_pais, readPais, [] { return pickWith("BrowsePais"); },
                      [] { return pais.rec.cod_pais; });
    }).control();
    named(t, s.pais, "s30");
    // The area code and the telephone are required of kind 1 only; the other kinds may leave them
    // blank.
    f.entry("Telefone:", c.ddd, "s4").check([](Form&) { return !(corrent.rec.pesso == 1 && corrent.rec.ddd.blank()); });
    f.entry("", c.telef, "s35")
        .check([](Form&) { return !(corrent.rec.pesso == 1 && corrent.rec.telef.blank()); })
        .control()
        .beside();
    nextTo(f.entry("Fax:", c.fax, "s8"));
    f.check("Consumidor Final", c.consfinal).control().beside();
    // The pointers go into the global customer record, so the copies held by the checks stay valid
    // after this function returns.
    rt::Long* reps[3] = {&c.cod_vendedor, &c.cod_vendedor2, &c.cod_vendedor3};
    auto representative = [&s, reps, picker](int i) {
        // The lambda is called long after declare() has ended, so the array and the picker are
        // captured by value and only the Screen by reference.
        return [&s, reps, i, picker](Form&) {
            return lookup(s, *reps[i], readVendedor, picker("BROWSEVENDEDOR"), [] { return vendedor.rec.codigo; });
        };
    };
    f.entry("Repres. 1/2:", c.cod_vendedor, "n06").check(representative(0));
    named(t, s.vendedor[0], "s30");
    f.entry("", c.cod_vendedor2, "n06").tip("Vendedor 2").check(representative(1)).control().beside();
    named(t, s.vendedor[1], "s20");
    f.entry("Região:", c.id_regiao, "n06").check([&s](Form&) { return regionAccepted(s); });
    named(t, s.regiao, "s30");
    nextTo(f.entry("Tipo:", c.id_tipo, "n06").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.id_tipo, readTipo, picker("BrwTipoCor"), [] { return auxiliar.rec.codigo; });
    }));
    named(t, s.tipo, "s30");
    f.entry("Conta Contábil:", c.c_ctb, "n06").tip("Conta Faturamento").check([&s](Form&) {
        // The list takes the accounting company as its argument, the same one readConta()
        // searches, so that what is picked can be read back.
        return lookup(s, corrent.rec.c_ctb, readConta,
                      [] { return pickWith<void(std::string)>("BrowseCtbConta", std::to_string(glo::id_empctb)); },
                      [] { return ctbconta.rec.codigo; });
    });
    nextTo(f.entry("Código Alternativo:", c.codigo, "s10"));
    // The field has no valid zero choice, so a customer whose indicator was never set is stopped
    // here.
    nextTo(f.dropList("Indicador IE:", c.indicador_ie,
                      "1-Contribuinte ICMS|#1|2-Contribuinte Isento de Inscrição|#2|9-Não Contribuinte|#9")
               .check([](Form&) { return corrent.rec.indicador_ie != 0; }));
    s.saveFields.stateTax = f.entry("Ins. Estadual:", c.inscr, "s18").check([&s](Form& form) {
        auto& r = corrent.rec;
        std::string ie(r.inscr.str());
        // A text of blanks only gives no position; the minimum turns that into the whole length,
        // so everything is erased.
        ie.erase(0, std::min(ie.find_first_not_of(' '), ie.size()));
        r.inscr = rt::upper(ie);
        form.display();
        // The number is checked against its state only when typed, for kind 1 and when filled in.
        // The state is the one refresh() took from the municipality.
        if (form.validating() || r.pesso != 1 || r.inscr.blank()) return true;
        return utils::VALIDAIE(r.inscr.clipped(), utils::Uf(s.estado)) != 0;
    });
    nextTo(f.dropCombo("ST Específica:", c.st_especifica)
               .choicesFrom("SELECT st_especifica FROM dulvan.sticms A LEFT OUTER JOIN dulvan.st B ON (a.id_st=b.id_st) "
                            "WHERE id_empresa=" + std::to_string(glo::id_empmatriz) +
                            " GROUP BY st_especifica ORDER BY st_especifica;")
               .right("ST Especifica"));
    nextTo(f.dropCombo("Grupo:", c.grupo_eco).choicesFrom(clientes::GroupsQuery));
    f.dropList("Situação:", c.ativo, "1-Ativo|#1|2-Ativo/Sem Movto|#2|0-Inativo|#0");
    nextTo(f.entry("Dt. Cadastro:", c.data, "d06b"));
    auto id = f.entry("Id:", c.id, "n_10");
    nextTo(id);
    // Kept so that the open event can decide whether the id may be typed.
    s.id = id.control();

    // "PF", shown as "Pessoa Física"
    t = tab("PF");
    s.pf = t.handle();
    s.tabStarts.push_back(s.pf.id());
    f.entry("Apelido:", c.nome, "s40");
    auto civil = f.dropList("Estado Civil:", c.e_civ,
                            " Solteiro(a)|#1| Casado(a)|#2| Divorciado(a)|#3| Viúvo(a)|#4| Concubinado(a)|#5");
    nextTo(civil);
    s.hopTo[0] = civil.control();
    f.dropList("Sexo:", c.sexo, " Masculino|#1| Feminino|#2");
    nextTo(f.entry("Conjuge:", c.conju, "s40"));
    f.entry("Código do SPC:", c.c_spc, "s10");
    nextTo(f.entry("Data de Nascimento:", c.nasct, "d06b"));
    f.entry("Nome do Pai:", c.pai, "s40");
    f.entry("Nome da Mãe:", c.mae, "s40");
    t.prompt("Carteira de Identidade");
    f.entry("Número:", c.ci1, "s2");
    f.entry("", c.ci2, "n11b").control().beside();
    nextTo(f.entry("Órgão Emissor:", c.orgex, "s5"));
    nextTo(f.entry("UF:", c.uf, "s2"));
    nextTo(f.entry("Data Emissão:", c.dtemi, "d06b"));
    t.prompt("Trabalho");
    f.entry("Cargo:", c.ocupa, "s30");
    nextTo(f.entry("Tempo:", c.t_ser, "n2"));
    f.entry("Local:", c.l_tra, "s40");
    t.prompt("Carteira de Trabalho");
    f.entry("Número:", c.ct_nu, "n06").tip("Número da Carteira de Trabalho");
    nextTo(f.entry("Série:", c.ct_se, "n05"));
    f.entry("Inscrição Produtor:", c.inscr_pro, "s15");
    nextTo(f.entry("Tempo Residencia no Endereço (anos):", c.t_end, "n2"));

    // " Pessoa Jurídica (1)"
    t = tab(" Pessoa Jurídica (1)");
    s.pj1 = t.handle();
    s.tabStarts.push_back(s.pj1.id());
    // The same record field as "Apelido:" on the natural person's tab. The two tabs are never
    // shown together, so only one of the entries can be edited at a time.
    s.hopTo[1] = f.entry("Fantasia:", c.nome, "s40").control();
    f.entry("Contato comercial:", c.conta, "s25");
    nextTo(f.entry("Dt. aniver:", c.c_dm_nascto, "p##/##p"));
    nextTo(f.entry("Fone/Ramal:", c.c_fone, "s20"));
    f.entry("Contato financeiro:", c.con_f, "s25");
    nextTo(f.entry("Dt. aniver:", c.f_dm_nascto, "p##/##p"));
    nextTo(f.entry("Fone/Ramal:", c.f_fone, "s20"));
    rt::Long* banks[3] = {&c.banc1, &c.banc2, &c.banc3};
    rt::Text* branches[3] = {&c.agen1, &c.agen2, &c.agen3};
    rt::Text* branchNames[3] = {&c.nagen1, &c.nagen2, &c.nagen3};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        // The list is made empty, and the open event fills it through fillBearers(), once the form
        // is running.
        s.bancos[static_cast<std::size_t>(i)] = rt::ui::Choice(&f.window(), f.dropList("Banco " + n + ":", *banks[i], "").control().id());
        nextTo(f.entry("Agência " + n + ":", *branches[i], "s8"));
        nextTo(f.entry("Nome Agência " + n + ":", *branchNames[i], "s30"));
    }
    s.partnerList = &f.innerList(socios, "Sócios");
    // For an existing customer the list works on the real partners table. During an insert
    // temporaryName() turns it to the staging table, and it is active only while that table is
    // ready.
    s.partnerList->link(socios.rec.id_corrent, c.id)
        .order("PK_ID_SOCIO")
        .column("Nome", socios.rec.nome, "s40")
        .column("CPF", socios.rec.cpf, "s14")
        .column("Entrada", socios.rec.ma_entrada, "d014b")
        .column("Vl. Quotas", socios.rec.vl_quotas, "n17.2", rt::ui::Align::Right)
        .rows(4)
        .buttonsBeside()
        .form([&s] {
            UpdSOCIOS();
            // The staged rows are copied into the program after each visit to the partner's form,
            // so a lost connection costs none of them.
            if (s.form->inserting()) s.partners.remember();
        })
        .activeWhen([&s] { return !s.form->inserting() || s.partners.ready(); })
        .temporaryName([&s]() -> std::string {
            // A new customer's partners wait in a working table until it is saved.
            if (!s.form->inserting()) return {};
            if (s.partners.create()) return s.partners.name();
            return {};
        })
        .ensureCopy([&s] { return !s.form->inserting() || s.partners.restore(); });

    // "Pessoa Jurídica (2)"
    t = tab("Pessoa Jurídica (2)");
    s.pj2 = t.handle();
    s.tabStarts.push_back(s.pj2.id());
    s.hopTo[3] = f.entry("Data Constiuição:", c.dt_const, "d06b").control();
    nextTo(f.entry("Inscrição Municipal:", c.inscr_municipal, "s20"));
    f.entry("Horário descarga:", c.hor_descarga, "s15");
    nextTo(f.entry("Nº / Data último reg. contratual:", c.no_reg, "s10"));
    f.entry("", c.dt_reg, "d06b").control().beside();
    f.entry("Faturamento anual:", c.fat_anul, "n-17.2");
    f.entry("Capital social:", c.cap_social, "n-17.2");
    nextTo(f.entry("Capital realizado:", c.cap_realiz, "n-17.2"));
    f.check("Capital aberto", c.cap_aberto);
    f.check("Controle acionário privado", c.con_ac_privado).control().beside();
    f.check("Controle acionário nacional", c.con_ac_nacional).control().beside();
    f.entry("Ramo Atividade:", c.ramo_ativ, "s50");
    f.entry("Código I.R-Principal atividade:", c.cod_ativ_ir, "p####-#p");
    nextTo(f.entry("Nº de Empregados:", c.no_empregados, "n05"));
    f.check("Importa?", c.importa);
    nextTo(f.entry("%", c.p_importa, "n3").tip("Percentual importado"));
    f.check("Exporta?", c.exporta).control().beside();
    nextTo(f.entry("%", c.p_exporta, "n3").tip("Percentual exportado"));
    t.prompt("Principais produtos vendidos");
    rt::Text* products[3] = {&c.princ_produ1, &c.princ_produ2, &c.princ_produ3};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        f.entry("", *products[i], "s35").tip("Produto " + n);
        // Bound to the wide copy in the Screen, not to the record's byte; shareAccepted() moves
        // the value over once it is in range.
        nextTo(f.entry("% s/vendas", s.shares[static_cast<std::size_t>(i)], "n3")
                   .tip("% s/vendas do produto " + n)
                   .check([&s, i](Form&) { return shareAccepted(s, i); }));
    }

    // "+ Informações (1)"
    t = tab("+ Informações (1)");
    s.tabStarts.push_back(t.handle().id());
    s.hopTo[2] = f.entry("Forma de Pagto:", c.cod_formapag, "n06").tip("Forma de Pagamento Padrão").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.cod_formapag, readFormapag, picker("BROWSEFORMAPAG"),
                      [] { return formapag.rec.codigo; });
    }).control();
    named(t, s.formapag, "s30");
    f.check("Aviso Protesto", c.aviso_protesto).control().beside();
    f.entry("Moeda:", c.id_moeda, "n06").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.id_moeda, readMoeda, picker("BrowseMoeInd"), [] { return moeind.rec.id; });
    });
    named(t, s.moeda, "s30");
    f.dropList("Desconto Financeiro:", c.tp_desconto,
               "0-Somente Pedido/Entrega|#0|1-Abater Desconto Financeiro no Título/Duplicata|#1|"
               "2-Abater se Quitado até Vencto (Instrução)|#2")
        .check(after);
    nextTo(f.entry("Taxa %:", c.tx_desc_financ, "n7.2").tip("Taxa Desconto Financeiro"));
    f.entry("Observação NF:", c.cod_obs_nf, "n06").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.cod_obs_nf, readObsNf, picker("BrowseInfComp"),
                      [] { return tabobsfiscal.rec.codigo; });
    });
    named(t, s.obsnf, "s50");
    f.entry("Complemento Obs. NF:", c.descr_obs_nf, "s100");
    f.entry("Suframa ou INCRA:", c.inscr_suframa, "s15");
    // The expiry date becomes compulsory as soon as a Suframa number is filled in.
    nextTo(f.entry("Data Validade Suframa:", c.validade_suframa, "d06b")
        .check([](Form&) { return corrent.rec.inscr_suframa.blank() || corrent.rec.validade_suframa.day != 0; }));
    f.entry("Cód. Repartição Fiscal:", c.cod_repart_fiscal, "s20");
    nextTo(f.entry("Lei Livre Comercio:", c.lei_livre, "s15"));
    s.pauta = rt::ui::Choice(&f.window(), f.dropList("Pauta de preço:", c.cod_pauta, "").right("Pauta de Preço").control().id());
    f.text("Observação Entrega:", c.obs_entrega);
    f.entry("Carga Tributária Média %:", c.perc_carga_trib, "n7.2")
        .tip("Percentual médio da carga tributária, para o cálculo do ICMS-ST pelo regime de estimativa "
             "simplificada do Mato Grosso");
    nextTo(f.dropList("Enquadramento:", c.enquadramento,
               "NA - Não se Aplica|#NA|LR - Lucro Real|#LR|LP - Lucro Presumido |#LP|"
               "EPP - Empresa Pequeno Porte|#EPP|ME - Microempresa|#ME|MEI - Microempreendedor Individual|#MEI"));
    // Handed, like the other fields in saveFields, to clientes::readyToSave() at the save.
    s.saveFields.collectionType = f.entry("Tipo de Cobrança:", c.id_tpcobr, "n06").check([&s](Form&) { return collectionTypeAccepted(s); });
    nextTo(f.entry("Taxa Limite Tolerância Diferença Pedido x Entrega %:", c.tx_tol_dif_pedido, "n7.2").right(Credit));

    // "+ Informações (2)"
    t = tab("+ Informações (2)");
    s.tabStarts.push_back(t.handle().id());
    f.entry("Vendedor 3:", c.cod_vendedor3, "n06").check(representative(2));
    named(t, s.vendedor[2], "s20");
    // From here to the end of this function the name means the field and hides the table buffer of
    // the same name; code that needs the operation type's row belongs in a function outside.
    auto tes = f.entry("TES:", c.cod_tes, "n05");
    nextTo(tes);
    tes.tip("Tipo Entrada/Saída").right("TES").check([&s](Form&) {
        return operationTypeAccepted(s);
    });
    named(t, s.tes, "s40");
    f.entry("Transportadora:", c.id_transportadora, "n06").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.id_transportadora, readTransp, picker("BROWSETRANSP"),
                      [] { return transp.rec.id; });
    });
    named(t, s.transp, "s30");
    f.entry("Redes:", c.id_redesp, "n_10").tip("Redespacho").check([&s, picker](Form&) {
        return lookup(s, corrent.rec.id_redesp, readTransp, picker("BROWSETRANSP"), [] { return transp.rec.id; });
    });
    named(t, s.redesp, "s30");
    nextTo(f.dropList("Mod. Redespacho:", c.redesp_frete, "A Pagar|#1|Pago|#2"));
    // The address is put in lower case before the test; it is required of kind 1 only.
    f.entry("e-mail principal:", c.e_mail, "s80").check([](Form& form) {
        corrent.rec.e_mail = rt::lower(corrent.rec.e_mail.str());
        form.display();
        return !(corrent.rec.pesso == 1 && corrent.rec.e_mail.blank());
    });
    f.entry("Endereço www:", c.www, "s40").check([](Form& form) {
        corrent.rec.www = rt::lower(corrent.rec.www.str());
        form.display();
        return true;
    });
    f.entry("Regra Exclusiva:", c.regra_exclusiva, "s30").tip("FATBARRA = Faturamento p/Barra");
    nextTo(f.entry("e-mail NFe:", c.email_nfe, "s200"));
    f.text("Informações Comerciais:", c.i_com);
    nextTo(f.text("Informações Bancárias:", c.i_ban));
    f.text("Anotações:", c.obs).tip("Observações e Anotações Diversas");
    f.check("Alertar operador sobre esta anotação", c.alerta).control().beside();
    f.dropList("Classe:", c.classe, " A - Ótimo|#A| B - Bom|#B| C - Ruim|#C| D - Péssimo|#D| X - Bloqueado|#X")
        .right(Credit);
    nextTo(f.entry("Atraso Tolerado:", c.tolatr, "n3").right(Credit));
    nextTo(f.entry("Limite Crédito:", c.limcred, "n-17.2").right(Credit));
    f.entry("Dias Vencimento Crédito:", s.dias, "n3").right(Credit).check([&s](Form& form) {
        // Without this, a save would write today over an expired or empty expiry date, because
        // both are shown as 0 days.
        if (form.validating()) return true;
        // Typing 30 sets the expiry 30 days from today. The date field works the other way round:
        // its check refreshes the form, which derives the days from the date.
        corrent.rec.vencto_cred = rt::today() + s.dias;
        form.display();
        return true;
    });
    s.saveFields.expiry = f.entry("Vencto:", c.vencto_cred, "d06b").right(Credit).check(after);
    nextTo(s.saveFields.expiry);
    // A new customer's authorised persons wait, like its partners, for its save.
    f.button("Autoriza Acesso ao XML", [&s](Form& form) {
        // The authorised persons are stored under the customer's id, so without one there is
        // nothing to attach them to.
        if (corrent.rec.id == 0) return;
        bool staged = form.inserting();
        if (staged) {
            // The staging table is created if missing, then given back its rows if the connection
            // had lost it; when either step fails the list is not opened.
            if (!s.authorised.create() || !s.authorised.restore()) return;
            // From here the list, its form and its count all work on the staged rows through the
            // table's changed name.
            autorizadoxml.setName(s.authorised.name());
        }
        BrowseAutXML("CLI");
        if (staged) {
            // The real name must be back before anything else uses the table. The rows are then
            // copied into the program, in case the connection is lost before the save.
            autorizadoxml.setName({});
            s.authorised.remember();
        }
        refresh(s);
    }).beside();
}

}  // namespace

void UpdateCLIENTES() {
    // Declared before the form, so that it is destroyed after it: the form's checks and events
    // hold references into it.
    Screen s;
    // A new customer's partners are audited as its save stores them.
    s.partners.audited("socios", "id_socio", "nome");
    Form f(corrent, "UpdateCLIENTES", "Clientes", 780, 560);
    s.form = &f;
    f.ini("vrk01.INI")
        .rights("Clientes", Rights)
        .buttons("&OK", "&Cancelar")
        .confirmCancel(false)
        .okRunsChecks()
        .audit("correntistas", [](Form&) { return std::to_string(corrent.rec.id); },
               [](Form& form) {
                   // A deletion is audited by the name alone; other actions add the end-consumer
                   // flag, as in "NAME/CF: 1".
                   if (form.action() == DeleteRecord) return std::string(corrent.rec.razao.str());
                   return std::string(corrent.rec.razao.clipped()) + "/CF: " + std::to_string(corrent.rec.consfinal);
               })
        .routines(RIUpdateCorrent, RIDeleteCorrent)
        .insertMode(InsertMode::StayOpen)
        .unique("KEYID", "Id")
        .unique("KEYCGC", "CNPJ/CPF + Sufixo")
        .unique("KEYAPELIDO", "Apelido + Id")
        .oneTransaction();
    f.prime([&s](Form&) {
        // The form stays open after an insert, so this runs for each new customer and not just for
        // the first.
        auto& c = corrent.rec;
        c.ativo = 1;
        c.pesso = 1;
        c.data = rt::today();
        c.classe = "B";
        c.enquadramento = "NA";
        c.id = clientes::nextId();
        if (s.perCompany) c.id_empresa = glo::id_empresa;
        // Taken after the defaults are set, so that they do not count as changes made by the user.
        s.before = c;
        // After a saved customer its copies are empty: so is what the program keeps.
        s.partners.remember();
        s.authorised.remember();
        // The next customer shows the names of its own codes, none of the last one's.
        if (s.form->window().isOpen()) refresh(s);
    });
    // A natural person who pays no ICMS is an end consumer. The partners and
    // authorised persons typed outlive a lost connection: their copies are
    // made again before anything else of Ok.
    f.beforeConfirm([&s](Form& form) {
        // Each step runs only if the one before succeeded, so the list is shown again only when
        // both copies are there.
        if (form.inserting() && s.partners.restore() && s.authorised.restore() && s.partnerList)
            s.partnerList->refresh();
        if (corrent.rec.pesso == 2 && corrent.rec.indicador_ie == 9) {
            corrent.rec.consfinal = 1;
            form.display();
        }
    });
    f.saveCheck([&s](Form& form) { return clientes::readyToSave(form, s.saveFields); });
    f.saveCheck([&s](Form&) {
        // The answer is only kept here and never stops the save; it is applied after the record is
        // written, inside the same transaction.
        s.credit = clientes::offerCreditCopy(s.before);
        return true;
    });
    // The customer, its partners and its audit lines are saved together.
    f.afterInsert([&s](Form& form) {
        // The staged rows and the audit lines in one round trip.
        std::string statements =
            clientes::Staging::moveStatements(corrent.rec.id, {&s.partners, &s.authorised}) + clientes::auditDetails(s.before);
        // With nothing to send the query is skipped, because an empty answer is what marks a
        // failure. A failure ends the save before the credit copy is applied.
        if (!statements.empty() && QUERYSQL(statements).empty()) return form.failSave();
        if (!clientes::applyCreditCopy(s.credit)) form.failSave();
    });
    f.afterChange([&s](Form& form) {
        // An existing customer has no staged rows to move: its partners and authorised persons are
        // edited in their real tables.
        std::string lines = clientes::auditDetails(s.before);
        if (!lines.empty()) QUERYSQL(lines);
        if (!clientes::applyCreditCopy(s.credit)) form.failSave();
    });
    // Rows that hang on the customer's id leave with it, so that no later
    // customer given that id inherits them.
    f.afterDelete([](Form& form) {
        std::string id = std::to_string(corrent.rec.id);
        // Deleting the authorised persons is limited to origin "CLI", because an invoice may have
        // the same number as this customer's id.
        if (QUERYSQL("DELETE FROM dulvan.socios WHERE id_cliente=" + id).empty() ||
            QUERYSQL("DELETE FROM dulvan.autorizadoxml WHERE tab_origem='CLI' AND id_origem=" + id).empty())
            form.failSave();
    });
    f.onEvent([&s](Form& form, const rt::ui::Event& e) {
        if (e.open()) {
            // The drop lists are filled before the first refresh, which displays the record's
            // values in them.
            fillPriceLists(s);
            fillBearers(s);
            s.pf.text("Pessoa Física");
            // The id can be typed only for a new customer or where it is still 0, since other rows
            // refer to it.
            s.id.enable(form.inserting() || corrent.rec.id == 0);
            // An insert already had its baseline set when the record was primed.
            if (!form.inserting()) s.before = corrent.rec;
            refresh(s);
            return true;
        }
        if (e.gainedFocus()) {
            refresh(s);
            return true;
        }
        if (e.is(rt::ui::EventKind::Selected)) {
            auto c = form.window().control(e.control);
            // The caption must match the one given to buttons() above, or Tab would no longer move
            // on to the next tab.
            if (c.kind() == rt::ui::ControlKind::Button && c.text() == "&OK") hopFromOk(s);
            else if (c.kind() != rt::ui::ControlKind::Button) s.lastField = e.control;
            return true;
        }
        if (e.is(rt::ui::EventKind::Accepted)) {
            refresh(s);
            return true;
        }
        return false;
    });
    // Opened before the form runs, as its first refresh already reads these tables. Being declared
    // after the form, they are closed before it is destroyed.
    Tables tables;
    // Read before the form runs, because priming a new customer depends on it; without an entry
    // the setting counts as off.
    s.perCompany = std::strtol(utils::LEREGISTRO("dulvan", "Configuração",
                                                 "Cadastro Correntista e Fornecedor por Empresa", "0")
                                   .c_str(),
                               nullptr, 10) != 0;
    declare(f, s);
    f.run();
}
