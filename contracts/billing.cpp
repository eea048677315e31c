/*
 * Bills contracts by turning the amount left after the prepaid part into receivables, and undoes
 * that on request. plan() works out the instalments without writing anything; both bill()
 * functions call it on a contract they have just locked, then write the receivables and the
 * billing date in one transaction. The batch bill() tries all contracts together and hands those
 * it could not settle to the single one. cancel() goes the other way, deleting the receivables and
 * clearing the date. Statements share one channel, so values are copied out of a Query before the
 * next one runs.
 */
#include "contracts/billing.h"

#include <algorithm>
#include <map>

#include "contracts/prepaid.h"
#include "contracts/receivables.h"
#include "contracts/rows.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/sqlarray.h"
#include "data/tables/passthrough.h"
#include "registers/common/transaction.h"
#include "registers/sales/letters.h"
#include "runtime/core/datetime.h"
#include "runtime/ui/message.h"

namespace lumo2::billing {

namespace rcv = receivables;

namespace {

using rows::day;
using rows::money;
using rows::number;

// Reads the error as it stands at the call, so messages are built before rollback() runs.
std::string code() { return std::to_string(rt::db::errorcode()); }

void error(const std::string& text) { rt::ui::message(text, "Erro", rt::ui::Icon::Stop, rt::ui::Ok); }

void notice(const std::string& text) { rt::ui::message(text, "Aviso", rt::ui::Icon::None, rt::ui::Ok); }

// One statement's rows on the thread's channel (rows.h). One Query at a time.
struct Query {
    rt::db::TableOf<SqlRecord>& q = rows::channel();
    int rc = 0;
    Query() = default;
    explicit Query(const std::string& statement) { run(statement); }
    // Opens the channel only when it is not open yet; a failure of either step stays in rc, and
    // next() then gives no rows.
    int run(const std::string& statement) {
        rc = q.isOpen() ? 0 : q.open();
        if (rc == 0) rc = q.sendSQL(statement);
        return rc;
    }
    // False after the last row and also after a failed statement: a caller that must tell them
    // apart looks at rc.
    bool next() { return rc == 0 && q.next() == 0; }
};

// The transaction of one contract, rolled back unless committed; a contract
// another station holds is waited for one second.
struct Transaction : registers::SaveTransaction {
    Transaction() : SaveTransaction(lumocont, 1) {}
    // 0, or why it did not begin.
    int began() const { return ok() ? 0 : rt::db::errorcode() ? rt::db::errorcode() : rt::db::FileSystemErr; }
};

// load() reads these by position, c1 to c10, so a change of order here needs the same change
// there. The batch appends id, which therefore arrives as c11.
const std::string ContractColumns =
    "numero, data_faturamento, valor_contrato, valor_rec_antecipado, condicao_pagto, id_cliente, id_vendedor, "
    "taxa_comissao, id_cobranca, data";

// The contract as stored, read with ContractColumns (id set by the caller).
void load(LumocontRecord& c, const SqlRecord& r) {
    c.numero = number(r.c1.clipped());
    c.data_faturamento = day(r.c2.clipped());
    c.valor_contrato = money(r.c3.clipped());
    c.valor_rec_antecipado = money(r.c4.clipped());
    c.condicao_pagto = number(r.c5.clipped());
    c.id_cliente = number(r.c6.clipped());
    c.id_vendedor = number(r.c7.clipped());
    c.taxa_comissao = money(r.c8.clipped());
    c.id_cobranca = number(r.c9.clipped());
    c.data = day(r.c10.clipped());
}

std::string of(rt::Long numero) { return "|Contrato: " + rcv::document(numero); }

}  // namespace

// The entry is created before the read, so a second call with the same id returns what the first
// one found, a failure included: a form that could not be read is not tried again with this
// object. The reference stays valid while other forms are added, since a map does not move its
// elements.
const PaymentForm& PaymentForms::get(rt::Long id) {
    auto [it, added] = forms_.try_emplace(id);
    PaymentForm& f = it->second;
    if (!added) return f;
    const std::string key = std::to_string(id);
    {
        Query q("SELECT coalesce(numparc,0), coalesce(arred,0), descr FROM dulvan.formapag WHERE id_formapag=" + key);
        if (q.rc != 0) {
            f.error = q.rc;
            return f;
        }
        if (!q.next()) {
            f.error = rt::db::RecordNotFound;
            return f;
        }
        f.count = number(q.q.rec.c1.clipped());
        f.step = money(q.q.rec.c2.clipped());
        f.description = std::string(q.q.rec.c3.clipped());
    }
    // rows and days are filled side by side, so the same index in both means the same instalment;
    // the id in the ordering settles which comes first when a number is repeated.
    Query rows("SELECT numparc, coalesce(prazo,0) FROM dulvan.prazopag WHERE id_formapag=" + key +
               " ORDER BY numparc, id_prazopag");
    if (rows.rc != 0) {
        f.error = rows.rc;
        return f;
    }
    while (rows.next()) {
        f.rows.push_back(number(rows.q.rec.c1.clipped()));
        f.days.push_back(number(rows.q.rec.c2.clipped()));
    }
    return f;
}

// Three outcomes: a refusal, instalments, or neither. Neither means there is nothing left to bill,
// and both callers still give such a contract its billing date.
Plan plan(const LumocontRecord& c, rt::Long date, PaymentForms& forms) {
    Plan p;
    // With a contract of 500.00 and 500.00 prepaid the plan is empty, and so it is when more was
    // prepaid; the payment form is then not even read.
    if (!(c.valor_contrato > c.valor_rec_antecipado)) return p;
    const PaymentForm& f = forms.get(c.condicao_pagto);
    if (f.error) {
        p.refusal = "Erro (" + std::to_string(f.error) + ") ao ler forma de pagamento!";
        return p;
    }
    // Instalments set on each order have no rows to bill by: the amount is
    // never left without its receivables.
    if (f.count == 0 || f.count == 99) {
        p.refusal = "Forma de pagamento sem parcelas!";
        return p;
    }
    // Each instalment needs its letter in the document number.
    const bool prepaid = !c.valor_rec_antecipado.isZero();
    if (f.count > instalment_letters::available(prepaid)) {
        p.refusal = "Forma de pagamento com " + std::to_string(f.count) +
                    " parcelas: o número do documento tem letra para " +
                    std::to_string(instalment_letters::available(prepaid)) + " parcelas" +
                    (prepaid ? " quando há valor antecipado!" : "!");
        return p;
    }
    const auto split = rcv::split(c.valor_contrato - c.valor_rec_antecipado, f.count, f.step, f.rows);
    const rt::Long last = rt::date(12, 31, 9999);
    for (std::size_t i = 0; split.ok() && i < split.parts.size(); ++i) {
        // Added in the wider type, so that a large number of days cannot overflow before the range
        // check.
        const long long due = static_cast<long long>(date) + f.days[i];
        // Leaving early makes the list shorter than the split, which the check below turns into a
        // refusal: if the second of three dates is out of range, one instalment stands against
        // three parts.
        if (due < 1 || due > last) break;
        p.instalments.push_back({static_cast<rt::Long>(due), split.parts[i]});
    }
    if (!split.ok() || p.instalments.size() != split.parts.size()) {
        p.instalments.clear();
        p.refusal = "Forma de pagamento com parcelas inconsistentes!";
        return p;
    }
    // Letters are given by position after this sort. Rows of 60 and 30 days become 30 and 60, so
    // the 30-day instalment gets the first letter; equal dates keep the order of their rows.
    std::stable_sort(p.instalments.begin(), p.instalments.end(),
                     [](const Instalment& a, const Instalment& b) { return a.due < b.due; });
    return p;
}

// Locks and reads the contract, plans it, adds its receivables one by one and sends the billing
// date with the commit. Each return before the commit leaves nothing written.
rt::Long bill(rt::Long id, rt::Long date, PaymentForms& forms, rt::Long listedNumber, bool* lost) {
    Transaction t;
    // A failed statement rolls the contract back; it is shown unless the
    // link is gone and the caller asked to be told instead.
    auto fail = [&](const std::string& text) -> rt::Long {
        // Asked before the rollback, which uses the same link. The rollback in turn comes before
        // the message, so the contract is not kept locked while the user reads it.
        const bool gone = lost && rt::db::linkLost();
        t.rollback();
        if (gone) *lost = true;
        else error(text);
        return 0;
    };
    LumocontRecord c;
    c.id = id;
    {
        Query q;
        int rc = t.began();
        if (rc == 0)
            rc = q.run("SELECT " + ContractColumns + " FROM lumo.contrato WHERE id=" + std::to_string(id) +
                       " FOR UPDATE");
        if (rc != 0) return fail("Erro (" + std::to_string(rc) + ") ao iniciar transação!" + of(listedNumber));
        // Gone, or billed by another station meanwhile.
        if (!q.next()) return 0;
        load(c, q.q.rec);
    }
    // The row is locked by now, so no other station can bill it between this test and the commit.
    // The date returned is the stored one, which may differ from `date`.
    if (c.data_faturamento != 0) return c.data_faturamento;
    Plan p = plan(c, date, forms);
    if (!p.refusal.empty()) {
        t.rollback();
        error(p.refusal + of(c.numero));
        return 0;
    }
    // Runs zero times when the prepaid amount covers the contract; the commit below still sets its
    // date.
    for (std::size_t i = 0; i < p.instalments.size(); ++i) {
        const Instalment& in = p.instalments[i];
        ReceivableRow row{rcv::number(c.numero, rcv::instalmentLetter(c.valor_rec_antecipado, i)), date, in.due,
                          in.value, rcv::InstalmentStatus, true};
        if (addReceivable(c, row) != 0)
            return fail("Erro (" + code() + ") ao gravar conta a receber!" + of(c.numero) + "|" +
                        rt::db::fileerror());
    }
    int rc = t.commit("UPDATE lumo.contrato SET data_faturamento=" + DTSQL(date) + " WHERE id=" + std::to_string(id) +
                      ";");
    if (rc != 0) {
        // The commit has ended the transaction either way.
        if (lost && rt::db::linkLost()) *lost = true;
        else error("Erro (" + std::to_string(rc) + ") ao gravar contrato!" + of(c.numero));
        return 0;
    }
    return date;
}

namespace {

// The receivables of a batch, one array per column, written by one INSERT
// over their elements: a list of 800 rows of VALUES costs the server more
// to plan than to write. The elements are numbers only (the document
// number's digits too), so no text from a row goes into the statement; each
// row gets the columns addReceivable() writes through the table's record.
class Receivables {
public:
    // Each call adds exactly one element to every array. unnest() pairs them by position, so an
    // array left out here would shift the values of later rows into the wrong receivables.
    void add(const LumocontRecord& c, rt::Long date, const Instalment& in, std::size_t index) {
        const std::string value = rcv::Money(in.value).str();
        const rcv::Money zero;
        contract_.add(c.id);
        document_.add(rcv::document(c.numero));
        // Goes as a character code, made unsigned so that it cannot be negative; chr() in the
        // statement turns it back into the letter.
        letter_.add(static_cast<unsigned char>(rcv::instalmentLetter(c.valor_rec_antecipado, index)));
        // Kept as a distance from the issue date: an instalment due 30 days after `date` is stored
        // as 30 and sql() adds it back. sql() must therefore be given the same date as add().
        days_.add(static_cast<rt::Long>(in.due) - date);
        value_.add(value);
        balance_.add(rcv::balance(in.value, zero, zero, zero, zero).str());
        debtor_.add(c.id_cliente);
        seller_.add(c.id_vendedor);
        commission_.add(rt::Dec<9, 2>(c.taxa_comissao).str());
        collection_.add(c.id_cobranca);
    }
    bool empty() const { return contract_.empty(); }
    // The statement; the issue date is `date`, each due date that plus its days.
    std::string sql(rt::Long date) const {
        const std::string issue = DTSQL(date) + "::date";
        // The names in r(...) follow the order of the arrays passed to unnest(), and the
        // ordinality column n keeps the rows in the order they were added. A document 123 with
        // letter code 65 gives numero '123/A' and docto '123'.
        return "INSERT INTO tov.ctr (id_empresa, id_entrega, id_nf, prefixo, numero, docto, porta, deved, emiss, "
               "vecto, valor, recbt, saldo, desco, juros, cod_vendedor, bcomis, comis, especie, nbanco, id_tpcobr, "
               "status, id_lumocont, id_viagem) SELECT " +
               std::to_string(glo::id_empresa) + ", NULL, NULL, '', r.docto || '/' || chr(r.letra), r.docto, 1, "
               "r.deved, " + issue + ", " + issue + " + r.dias, r.valor, 0, r.saldo, 0, 0, r.vend, r.valor, r.comis, "
               "'DS', NULL, r.cobr, " + std::to_string(rcv::InstalmentStatus) + ", r.contrato, 0 FROM unnest(" +
               contract_.sql() + ", " + document_.sql() + ", " + letter_.sql() + ", " + days_.sql() + ", " +
               value_.sql() + ", " + balance_.sql() + ", " + debtor_.sql() + ", " + seller_.sql() + ", " +
               commission_.sql() + ", " + collection_.sql() + ") WITH ORDINALITY r(contrato, docto, letra, dias, valor, saldo, deved, vend, comis, cobr, n) "
               "ORDER BY r.n";
    }

private:
    SqlArray contract_{"bigint"}, document_{"text"}, letter_{"integer"}, days_{"integer"}, value_{"numeric"},
        balance_{"numeric"}, debtor_{"bigint"}, seller_{"bigint"}, commission_{"numeric"}, collection_{"bigint"};
};

}  // namespace

Billed bill(const std::vector<Listed>& contracts, rt::Long date, PaymentForms& forms) {
    Billed out{std::vector<rt::Long>(contracts.size(), 0), contracts.size()};
    if (contracts.empty()) return out;
    // What each contract needs once the batch is over: nothing (billed in
    // it, or before), its refusal shown, or billing on its own.
    struct Part {
        // True until the batch has read the contract under its lock, so whatever the query did not
        // return is billed separately.
        bool alone = true;
        rt::Long date = 0;
        std::string refusal;
    };
    std::vector<Part> parts(contracts.size());
    {
        // The query returns rows in no set order, so this finds each one's place in the list. An
        // id listed twice keeps its first place; the second stays alone, and bill() then finds the
        // contract already billed and returns its date.
        std::map<rt::Long, std::size_t> at;
        std::string ids;
        for (std::size_t i = 0; i < contracts.size(); ++i) {
            at.emplace(contracts[i].id, i);
            ids += (i ? "," : "") + std::to_string(contracts[i].id);
        }
        Transaction t;
        // Held by another station (or gone): left to bill() after the batch,
        // which waits for them and says why when it cannot bill them.
        std::vector<LumocontRecord> locked;
        {
            Query q;
            if (t.began() == 0 &&
                q.run("SELECT " + ContractColumns + ", id FROM lumo.contrato WHERE id IN (" + ids +
                      ") FOR UPDATE SKIP LOCKED") == 0)
                while (q.next()) {
                    LumocontRecord c;
                    load(c, q.q.rec);
                    c.id = number(q.q.rec.c11.clipped());
                    locked.push_back(c);
                }
            // A partly read result is dropped as a whole, which leaves the contracts to be billed
            // one by one.
            if (q.rc != 0 || !t.ok()) locked.clear();
        }
        Receivables rows;
        std::string billed;
        for (const LumocontRecord& c : locked) {
            auto it = at.find(c.id);
            if (it == at.end()) continue;
            Part& p = parts[it->second];
            p.alone = false;
            if (c.data_faturamento != 0) {
                p.date = c.data_faturamento;
                continue;
            }
            // Qualified because the variable's own name hides the function from here on.
            const Plan plan = billing::plan(c, date, forms);
            if (!plan.refusal.empty()) {
                // Kept for the last loop, which shows refusals in the order of the list and with
                // the locks released.
                p.refusal = plan.refusal + of(c.numero);
                continue;
            }
            for (std::size_t i = 0; i < plan.instalments.size(); ++i)
                rows.add(c, date, plan.instalments[i], i);
            // Contracts without instalments are included: they add no rows but still get their
            // date.
            billed += (billed.empty() ? "" : ",") + std::to_string(c.id);
            p.date = date;
        }
        int rc = t.ok() ? 0 : 1;
        // Skipped when there are no receivables to write, as when each contract is covered by its
        // prepaid amount.
        if (rc == 0 && !rows.empty()) rc = registers::sendOwn(rows.sql(date).c_str());
        if (rc == 0)
            rc = t.commit(billed.empty() ? std::string()
                                         : "UPDATE lumo.contrato SET data_faturamento=" + DTSQL(date) +
                                               " WHERE id IN (" + billed + ");");
        if (rc != 0) {
            // Undone: every contract again on its own, its failure its own.
            t.rollback();
            // Forgets the dates and refusals gathered so far; bill() works them out again, so a
            // refusal is shown once.
            parts.assign(contracts.size(), Part{});
        }
    }
    for (std::size_t i = 0; i < contracts.size(); ++i) {
        const Part& p = parts[i];
        if (!p.refusal.empty()) error(p.refusal);
        if (!p.alone) {
            out.dates[i] = p.date;
            continue;
        }
        bool lost = false;
        out.dates[i] = bill(contracts[i].id, date, forms, contracts[i].number, &lost);
        if (lost) {
            out.lost = i;
            break;
        }
    }
    return out;
}

// Checks without locks first, to answer at once what can be refused, then repeats the checks under
// locks, and only those decide.
bool cancel(rt::Long id) {
    const std::string key = std::to_string(id);
    rt::Long numero = 0;
    {
        Query q("SELECT numero, data_faturamento FROM lumo.contrato WHERE id=" + key);
        if (!q.next()) return false;
        numero = number(q.q.rec.c1.clipped());
        if (day(q.q.rec.c2.clipped()) == 0) {
            notice("Contrato não foi faturado ainda!");
            return false;
        }
    }
    const std::string received = "Contrato já consta recebimendos! Impossivel cancelar!";
    // The % marks the place for the lock clause. It sits in the inner SELECT because PostgreSQL
    // does not allow FOR UPDATE together with an aggregate. A NULL recbt counts as nothing
    // received.
    const std::string receivedSql =
        "SELECT count(*) FROM (SELECT recbt FROM tov.ctr WHERE id_lumocont=" + key + " %) r WHERE coalesce(recbt,0)<>0";
    auto receipts = [&](const char* lock) {
        std::string s = receivedSql;
        s.replace(s.find('%'), 1, lock);
        return s;
    };
    {
        Query q(receipts(""));
        if (q.next() && number(q.q.rec.c1.clipped()) != 0) {
            notice(received);
            return false;
        }
    }
    // Asked before the transaction begins, so other stations are not held up while the user
    // decides.
    if (rt::ui::message("Confirma cancelar faturamento do contrato selecionado?", "Confirme", rt::ui::Icon::Question,
                        rt::ui::Yes | rt::ui::No) != rt::ui::Yes)
        return false;

    // Under the locks the contract and its receivables are checked again: a
    // receipt booked since the question refuses, nothing half done stays.
    Transaction t;
    int rc = t.began();
    {
        Query q;
        if (rc == 0) rc = q.run("SELECT numero, data_faturamento FROM lumo.contrato WHERE id=" + key + " FOR UPDATE");
        if (rc != 0) {
            t.rollback();
            error("Erro (" + std::to_string(rc) + ") ao gravar contrato!");
            return false;
        }
        if (!q.next()) return false;
        if (day(q.q.rec.c2.clipped()) == 0) {
            t.rollback();
            notice("Contrato não foi faturado ainda!");
            return false;
        }
    }
    {
        Query q(receipts("FOR UPDATE"));
        // count(*) gives one row even for no receivables, so a missing row means the read failed.
        if (q.rc != 0 || !q.next()) {
            const std::string text = "Erro (" + code() + ") ao excluir conta a receber!";
            t.rollback();
            error(text);
            return false;
        }
        if (number(q.q.rec.c1.clipped()) != 0) {
            t.rollback();
            notice(received);
            return false;
        }
    }
    // Goes by the contract's id alone, whatever the status of the receivable.
    if (registers::sendOwn(("DELETE FROM tov.ctr WHERE id_lumocont=" + key).c_str()) != 0) {
        const std::string text = "Erro (" + code() + ") ao excluir conta a receber!";
        t.rollback();
        error(text);
        return false;
    }
    // Without a date the contract counts as unbilled, so it can be billed again.
    rc = t.commit("UPDATE lumo.contrato SET data_faturamento=NULL WHERE id=" + key + ";");
    if (rc != 0) {
        error("Erro (" + std::to_string(rc) + ") ao gravar contrato!");
        return false;
    }
    rt::ui::message("Faturamento do contrato " + rcv::document(numero) + " cancelado!", "Aviso",
                    rt::ui::Icon::Exclamation, rt::ui::Ok);
    return true;
}

}  // namespace lumo2::billing
