// An advertising contract is sold to a customer for one directory edition.
// The form proposes a new contract (an id from the database's sequence, no
// number yet) before its window opens, so that subscribers can be linked to
// it at once; the links are written as they are added or removed (only
// while the contract exists), the contract and its prepaid receivable when
// Ok passes.
#include "contracts/lumocont.h"

#include <algorithm>
#include <string>

#include "contracts/guarded.h"
#include "contracts/lumolist.h"
#include "contracts/lumopub.h"
#include "contracts/prepaid.h"
#include "data/sql.h"
#include "data/tables/dulvan.h"
#include "data/tables/local.h"
#include "data/tables/lumo.h"
#include "data/tables/tov.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/transaction.h"
#include "runtime/proc/registry.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

// What the form shows beside the contract's own fields, and the tables it
// reads that for: each opened when first read, open until the form ends.
struct Shown {
    rt::String<45> phone;                    // the customer's area code and number
    rt::Long subscriber = 0;                 // "Id Assinante"
    rt::ui::Control subscriberEntry;
    std::vector<rt::ui::Control> amounts;    // "Valor:", "Valor Recebido Antecipado:"
    std::vector<rt::db::Table*> opened;

    Shown() = default;
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    ~Shown() {
        for (auto* t : opened) t->close();
    }
    bool ready(rt::db::Table& t) {
        if (std::find(opened.begin(), opened.end(), &t) != opened.end()) return true;
        if (t.open() != 0) return false;
        opened.push_back(&t);
        return true;
    }
};

// A picker another library registers by name.
std::function<void()> picker(const char* name) {
    return [name] { rt::proc::call(name); };
}

// The row of `t` whose `field` holds `id` into its buffer; a blank buffer when none.
template <class M>
void readInto(Shown& shown, rt::db::Table& t, M& field, rt::Long id) {
    const bool open = id != 0 && shown.ready(t);
    t.clear();
    field = id;
    if (!open || t.get(t.decl().primaryKey()->name) != 0) t.clear();
}

int numberField() { return lumocont.fieldIndex("NUMERO"); }

// The descriptions beside the ids; the amounts stay as billed, and the
// prepaid amount while its receivable has money received.
void showValues(Form& form, Shown& shown) {
    readInto(shown, lumolist, lumolist.rec.id, lumocont.rec.id_lista);
    readInto(shown, corrent, corrent.rec.id, lumocont.rec.id_cliente);
    readInto(shown, vendedor, vendedor.rec.id, lumocont.rec.id_vendedor);
    readInto(shown, lumopub, lumopub.rec.id, lumocont.rec.id_publicidade);
    readInto(shown, formapag, formapag.rec.id, lumocont.rec.condicao_pagto);
    readInto(shown, lumoassi, lumoassi.rec.id_assinante, shown.subscriber);
    readInto(shown, municipio, municipio.rec.id, lumoassi.rec.id_municipio);
    std::string ddd(corrent.rec.ddd.clipped()), telef(corrent.rec.telef.clipped());
    shown.phone = ddd.empty() ? telef : "(" + ddd + ") " + telef;
    if (form.action() == InsertRecord || form.action() == ChangeRecord) {
        bool billed = lumocont.rec.data_faturamento.day != 0;
        auto received = lumo2::prepaidReceived(lumocont.rec.id);
        shown.amounts[0].enable(!billed);
        shown.amounts[1].enable(!billed && !(received && !received->isZero()));
    }
    form.display();
}

// The representative's commission-on-receipt rate, every time "Vendedor:" is
// accepted; one the rate cannot hold leaves it as it was.
void takeCommission() {
    if (lumocont.rec.id_vendedor == 0 || vendedor.rec.id != lumocont.rec.id_vendedor) return;
    rt::Dec<5, 2> rate;
    rate = vendedor.rec.com_rec;
    if (!rate.fits()) {
        warning(10, "Comissão %", "-999.99 and 999.99");
        return;
    }
    lumocont.rec.taxa_comissao = rate;
}

// ---- the subscriber links, written at once ----------------------------------

std::string contractId() { return std::to_string(lumocont.rec.id); }

void addLink(InnerList& links, Shown& shown) {
    Form& form = links.parent();
    const std::string subscriber = std::to_string(shown.subscriber);
    if (shown.subscriber == 0 ||
        QUERYSQL("SELECT 1 FROM lumo.assinantes WHERE id_assinante=" + subscriber).empty()) {
        rt::ui::message("Assinante inválido!", "Aviso", rt::ui::Icon::Exclamation, rt::ui::Ok);
        return;
    }
    if (!QUERYSQL("SELECT 1 FROM lumo.contratoxass WHERE id_contrato=" + contractId() +
                  " AND id_assinante=" + subscriber)
             .empty()) {
        rt::ui::message("Assinante já cadastrado para este contrato", "Aviso", rt::ui::Icon::Exclamation,
                        rt::ui::Ok);
        form.window().select(shown.subscriberEntry);
        return;
    }
    // Written only while the contract exists, held so that no station
    // deletes it meanwhile.
    std::string parent;
    int rc = 1;
    {
        SaveTransaction tx(contratoxass);
        if (tx.ok())
            parent = QUERYSQL("SELECT count(*) FROM (SELECT 1 FROM lumo.contrato WHERE id=" + contractId() +
                              " FOR KEY SHARE) c");
        if (parent == "1" && !QUERYSQL("INSERT INTO lumo.contratoxass(id_contrato, id_assinante) VALUES (" +
                                       contractId() + "," + subscriber + ");")
                                 .empty())
            rc = tx.commit();
    }
    if (parent == "0")
        rt::ui::message("O contrato foi excluído por outra estação: o assinante não foi incluído.", "Aviso",
                        rt::ui::Icon::Exclamation, rt::ui::Ok);
    else if (rc != 0)
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao incluir assinante!", "Erro",
                        rt::ui::Icon::Stop, rt::ui::Ok);
    shown.subscriber = 0;
    links.refresh();
    showValues(form, shown);
}

void removeLink(InnerList& links) {
    if (rt::ui::message("Você deseja excluir o registro marcado?", "Confirme!", rt::ui::Icon::Question,
                        rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
        return;
    if (links.hasRow() && links.readCurrent(false) == 0 &&
        QUERYSQL("delete from lumo.contratoxass where id=" + std::to_string(contratoxass.rec.id) + ";").empty())
        rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao excluir assinante!", "Erro",
                        rt::ui::Icon::Stop, rt::ui::Ok);
    links.refresh();
}

// A contract that goes (deleted, or a proposal never stored) takes its links
// along, in the same transaction.
void dropLinks(Form& form) {
    if (sendOwn(("DELETE FROM lumo.contratoxass WHERE id_contrato=" + contractId()).c_str()) != 0)
        form.failSave("Erro (" + std::to_string(rt::db::errorcode()) + ") ao excluir assinante!");
}

// ---- Ok ---------------------------------------------------------------------

bool hasSubscriber(Form&) {
    if (!QUERYSQL("select 1 from lumo.contratoxass where id_contrato=" + contractId() + " limit 1;").empty())
        return true;
    rt::ui::message("Contrato sem assinante! É necessário vincular assinante ao contrato!", "Atenção",
                    rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// A billed contract keeps the amounts its receivables were cut from. (A
// contract billed elsewhere while open is the guarded update's conflict.)
bool amountsKept(Form& form) {
    if (form.action() != ChangeRecord || lumocont.rec.data_faturamento.day == 0) return true;
    if (QUERYSQL("SELECT 1 FROM lumo.contrato WHERE id=" + contractId() +
                 " AND data_faturamento IS NOT NULL AND (coalesce(valor_contrato,0)<>" +
                 lumocont.rec.valor_contrato.str() + " OR coalesce(valor_rec_antecipado,0)<>" +
                 lumocont.rec.valor_rec_antecipado.str() + ")")
            .empty())
        return true;
    rt::ui::message("Contrato já faturado! Cancele o faturamento antes de alterar os valores.", "Aviso",
                    rt::ui::Icon::Exclamation, rt::ui::Ok);
    return false;
}

// The proposal has no number; Ok writes the one typed, 0 included.
bool numberAsTyped(Form&) {
    lumocont.clearNull(numberField());
    return true;
}

void prepaidReceivable(Form& form) {
    std::string refusal;
    if (!lumo2::writePrepaid(lumocont.rec, refusal)) form.failSave(refusal);
}

}  // namespace

void Updatelumocont() {
    Shown shown;
    Form f(lumocont, "Updatelumocont", "Update the lumocont File", 640, 430);
    f.ini("lumo2.INI")
        .titles("Novo", "Editar", "View Record")
        .buttons("&Ok", "Cancela")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .routines(RIUpdateLumocont, RIDeleteLumocont, RIUpdateLumocontBegin)
        // The id comes from the database's sequence when the proposal is added.
        .autoNumber([](Form&) { return 0; })
        .unique("KEYID", "Id")
        .unique("KEYNUMERO", "Número")
        .oneTransaction()
        .prime([](Form&) {
            lumocont.rec.id_cobranca = 1;
            lumocont.setNull(numberField());
        })
        .saveCheck(hasSubscriber)
        .saveCheck(amountsKept)
        .saveCheck(numberAsTyped)
        .afterInsert(prepaidReceivable)
        .afterChange(prepaidReceivable)
        .afterDelete(dropLinks)
        .afterDiscard(dropLinks);
    f.window().enterAsTab(true).keypadComma(true);
    auto show = [&shown](Form& form) {
        showValues(form, shown);
        return true;
    };

    // Its rows packed, the date beside the number, so that the form fits the frame.
    f.window().handle().packed();
    f.entry("Número:", lumocont.rec.numero, "n06");
    f.entry("Data:", lumocont.rec.data, "d06b").beside();
    f.entry("Lista:", lumocont.rec.id_lista, "n06").lookup(lumolist, lumolist.rec.id, BROWSELUMOLIST).check(show);
    f.entry("", lumolist.rec.descricao, "s60").readOnly().control().beside();
    f.entry("Cliente:", lumocont.rec.id_cliente, "n06")
        .lookup(corrent, corrent.rec.id, picker("BROWSECLIENTES"))
        .check(show);
    f.entry("", corrent.rec.razao, "s60").readOnly().control().beside();

    f.tab("Dados do Contrato");
    f.entry("Contato:", lumocont.rec.contato, "s40");
    f.entry("", shown.phone, "s45").readOnly().control().beside();
    f.entry("Vendedor:", lumocont.rec.id_vendedor, "n06")
        .lookup(vendedor, vendedor.rec.id, picker("BROWSEVENDEDOR"))
        .check([&shown](Form& form) {
            takeCommission();
            showValues(form, shown);
            return true;
        });
    f.entry("", vendedor.rec.nome, "s40").readOnly().control().beside();
    f.entry("Comissão %:", lumocont.rec.taxa_comissao, "n6.2");
    f.entry("Publicidade:", lumocont.rec.id_publicidade, "n06")
        .lookup(lumopub, lumopub.rec.id, BROWSELUMOPUB)
        .check(show);
    f.entry("", lumopub.rec.descricao, "s60").readOnly().control().beside();
    f.check("Foto na Publicidade", lumocont.rec.foto_publicidade);
    shown.amounts.push_back(f.entry("Valor:", lumocont.rec.valor_contrato, "n-18.2").control());
    shown.amounts.push_back(
        f.entry("Valor Recebido Antecipado:", lumocont.rec.valor_rec_antecipado, "n-18.2").control());
    f.entry("Prazo:", lumocont.rec.condicao_pagto, "n06")
        .tip("Condição Pagamento")
        .lookup(formapag, formapag.rec.id, picker("BROWSEFORMAPAG"))
        .check(show);
    f.entry("", formapag.rec.descr, "s30").readOnly().control().beside();
    f.entry("Data Faturamento:", lumocont.rec.data_faturamento, "d06b").readOnly();

    f.tab("Assinantes");
    f.innerList(contratoxass)
        .link(contratoxass.rec.id_contrato, lumocont.rec.id)
        .source("SELECT x.*, a.nome AS nome_assinante, m.nome AS nome_municipio FROM lumo.contratoxass x"
                " LEFT JOIN lumo.assinantes a ON a.id_assinante = x.id_assinante"
                " LEFT JOIN dulvan.municipio m ON m.id_municipio = a.id_municipio")
        .column("Código", contratoxass.rec.id_assinante, "n08", Align::Right)
        .joined("Nome", "nome_assinante", "s60", Align::Left, 30)
        .joined("Municipio", "nome_municipio", "s30", Align::Left, 18)
        .rows(5)   // with the header above the tabs, within the frame
        .noPopup()
        .action("Adicionar", "", [&shown](InnerList& l) { addLink(l, shown); })
        .action("Remover", "", removeLink);
    shown.subscriberEntry = f.entry("Id Assinante", shown.subscriber, "n06")
                                .lookup(lumoassi, lumoassi.rec.id_assinante, picker("BROWSELUMOASSI"))
                                .check(show)
                                .control();
    f.entry("", lumoassi.rec.nome, "s60").readOnly().control().beside();

    // The notes want a paragraph's room, which the contract's tab has not.
    f.tab("Outras Informações");
    f.text("Observação:", lumocont.rec.obs);
    f.onEvent([&shown](Form& form, const rt::ui::Event& e) {
        if (!e.open()) return false;
        showValues(form, shown);
        return true;
    });
    f.run();
}
