/*
 * Keeps one row of tov.ctr in step with a contract's prepaid amount. writePrepaid reads the
 * existing row, locking it when a save transaction is open, and then deletes, updates or inserts
 * depending on whether the amount is zero and whether money was received. A new row goes through
 * the ctr record buffer in addReceivable, while a change is a single UPDATE whose balance the
 * database computes. Both paths fill nearly the same columns, so a change to one normally belongs
 * in the other too.
 */
#include "contracts/prepaid.h"

#include "contracts/receivables.h"
#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/passthrough.h"
#include "data/tables/tov.h"
#include "registers/common/transaction.h"
#include "runtime/ui/message.h"

namespace lumo2 {

namespace rcv = receivables;

namespace {

// `found` stays false after a failed read as well as when there is no row, so look at
// readPrepaid's return code first.
struct PrepaidRow {
    bool found = false;
    rt::Long id = 0;
    rt::Dec<15, 2> value, received;
};

// Text that does not parse becomes a zero with two places.
rt::Decimal money(const rt::Text& t) {
    auto d = rt::Decimal::parse(t.clipped(), 15, 2);
    return d ? *d : rt::Decimal(15, 2);
}

// The contract's prepaid row, held against the management software's
// receipts until the save commits when `lock`. 0 or the read's error.
int readPrepaid(rt::Long contract, bool lock, PrepaidRow& row) {
    rt::db::TableOf<SqlRecord> q;
    int rc = q.open();
    if (rc) return rc;
    // Should several rows match, the lowest id_ctr is taken, so repeated reads settle on the same
    // row. FOR UPDATE holds a row only as long as its transaction lasts, so `lock` makes sense
    // only inside one.
    rc = q.sendSQL("SELECT id_ctr, coalesce(valor,0), coalesce(recbt,0) FROM tov.ctr WHERE id_lumocont=" +
                   std::to_string(contract) + " AND status=" + std::to_string(rcv::PrepaidStatus) +
                   " ORDER BY id_ctr LIMIT 1" + (lock ? " FOR UPDATE" : ""));
    if (rc == 0 && q.next() == 0) {
        row.found = true;
        row.id = static_cast<rt::Long>(std::strtol(std::string(q.rec.c1.clipped()).c_str(), nullptr, 10));
        row.value = money(q.rec.c2);
        row.received = money(q.rec.c3);
    }
    q.close();
    return rc;
}

void writeError() {
    rt::ui::message(rt::db::fileerror(), "Erro (" + std::to_string(rt::db::errorcode()) + ")/ctr",
                    rt::ui::Icon::Stop, rt::ui::Ok);
}

int addRow(const LumocontRecord& c) {
    return addReceivable(c, {rcv::number(c.numero, rcv::PrepaidLetter), c.data, c.data, c.valor_rec_antecipado,
                             rcv::PrepaidStatus, false});
}

// Only the contract's columns; the balance from the row's own amounts as stored.
std::string updateOf(const LumocontRecord& c, rt::Long row) {
    // Formatted once, so that valor, bcomis and the balance expression all carry the same
    // two-place literal.
    const std::string value = rt::Dec<15, 2>(c.valor_rec_antecipado).str();
    // The WHERE repeats the status, so a row that has left the prepaid status since it was read is
    // not touched.
    return "UPDATE tov.ctr SET numero=" + TXTSQL(rcv::number(c.numero, rcv::PrepaidLetter)) +
           ", docto=" + TXTSQL(rcv::document(c.numero)) + ", porta=1, deved=" + std::to_string(c.id_cliente) +
           ", emiss=" + DTSQL(c.data) + ", vecto=" + DTSQL(c.data) + ", valor=" + value +
           ", saldo=" + rcv::balanceSql(value) + ", cod_vendedor=" + std::to_string(c.id_vendedor) +
           ", bcomis=" + value + ", comis=" + rt::Dec<9, 2>(c.taxa_comissao).str() +
           ", especie='DS', id_tpcobr=" + std::to_string(c.id_cobranca) +
           ", id_empresa=" + std::to_string(glo::id_empresa) + ", id_nf=NULL, id_entrega=NULL WHERE id_ctr=" +
           std::to_string(row) + " AND status=" + std::to_string(rcv::PrepaidStatus);
}

}  // namespace

int addReceivable(const LumocontRecord& c, const ReceivableRow& row) {
    int rc = ctr.open();
    if (rc) return rc;
    // The ctr buffer is shared, so values left by an earlier row must go before the new ones are
    // set; the balance below also reads four fields that are not assigned here.
    ctr.clear();
    auto& r = ctr.rec;
    r.numer = row.number;
    r.docto = rcv::document(c.numero);
    r.porta = 1;
    r.deved = c.id_cliente;
    r.emiss = row.issue;
    r.vecto = row.due;
    r.valor = row.value;
    r.saldo = rcv::balance(row.value, r.recbt, r.desco, r.juros, r.desp_cobranca);
    r.cod_vendedor = c.id_vendedor;
    r.bcomis = row.value;
    r.comis = c.taxa_comissao;
    r.especie = "DS";
    r.id_tpcobr = c.id_cobranca;
    r.id_empresa = glo::id_empresa;
    r.status = row.status;
    r.id_lumocont = c.id;
    ctr.setNull(ctr.fieldIndex("ID_NF"));
    ctr.setNull(ctr.fieldIndex("ID_ENTREGA"));
    if (row.nullBank) ctr.setNull(ctr.fieldIndex("NBANCO"));
    rc = ctr.add();
    ctr.close();
    return rc;
}

// A failed read and a missing row both give none, while a row without receipts gives 0. The read
// takes no lock, so the amount may change afterwards.
std::optional<rt::Decimal> prepaidReceived(rt::Long contract) {
    PrepaidRow row;
    if (readPrepaid(contract, false, row) != 0 || !row.found) return std::nullopt;
    return row.received;
}

bool writePrepaid(const LumocontRecord& c, std::string& refusal) {
    // A statement that fails inside the form's save takes the whole save with
    // it (the driver rolls the transaction back): the save fails then, after
    // the error's box, rather than close as if the contract were stored.
    const bool inSave = registers::inSaveTransaction();
    PrepaidRow row;
    if (readPrepaid(c.id, inSave, row) != 0) {
        writeError();
        return !inSave;
    }
    // Tested for not being zero rather than for being positive, so a negative received amount
    // blocks the change as well.
    const bool received = !row.received.isZero();
    if (c.valor_rec_antecipado.isZero()) {
        if (!row.found) return true;
        if (received) {
            refusal = "Já existe valor recebido! Impossivel excluir o contas a receber.";
            return false;
        }
        if (registers::sendOwn(("DELETE FROM tov.ctr WHERE id_ctr=" + std::to_string(row.id)).c_str()) != 0) {
            rt::ui::message("Erro (" + std::to_string(rt::db::errorcode()) + ") ao excluir o contas a receber.",
                            "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
            return !inSave;
        }
        return true;
    }
    // Only a change of amount is refused. With 500.00 stored and 100.00 received, saving 500.00
    // again passes and refreshes the other columns, with a balance based on 400.00, while 450.00
    // is refused.
    if (row.found && received && !(row.value == rt::Dec<15, 2>(c.valor_rec_antecipado))) {
        refusal = "Já existe valor recebido! Impossivel alterar o contas a receber.";
        return false;
    }
    int rc = row.found ? registers::sendOwn(updateOf(c, row.id).c_str()) : addRow(c);
    if (rc != 0) {
        writeError();
        return !inSave;
    }
    return true;
}

}  // namespace lumo2
