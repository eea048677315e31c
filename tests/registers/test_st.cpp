// Tax rules through the headless driver on the real database: the field
// rules of a rule and of its ICMS rows, the automatic code change, &Replicar,
// the early write, the duplication, the delete with the rule's rows and
// links, and the list's rights.
#include <string>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "registers/fiscal/st.h"
#include "registers/fiscal/st_rules.h"
#include "runtime/proc/registry.h"
#include "tests/registers/support.h"

using namespace registers;
using rt::ui::headless::Driver;
using rt::ui::headless::Screen;

namespace {

// ---- field rules, as tables ---------------------------------------------------

TEST(StRules, IpiCodeAndFramingCheckBox) {
    // Inputs are the IPI code and the by-operation flag; the rest is expected. Each record starts
    // with all dependent fields filled, so a field that a code closes shows up as cleared.
    struct Case {
        const char* cst;
        rt::Byte byOperation;
        bool calc, book, framingCode;
        const char* code;
    };
    // Code 52 shows the three outcomes for the framing code: with the flag off the typed 301 stays
    // and its field is open, with the flag on it becomes OP and the field closes. Taxed codes such
    // as 50 force 999, and NA empties it.
    const Case cases[] = {
        {"50", 0, true, false, false, "999"}, {"51", 0, false, true, false, "999"},
        {"NA", 0, false, false, false, ""},   {"52", 1, false, true, false, "OP"},
        {"52", 0, false, true, true, "301"},  {"00", 0, true, false, false, "999"},
        {"49", 1, true, true, false, "999"},
    };
    for (const auto& c : cases) {
        StRecord r;
        r.cst_ipi = c.cst;
        r.tp_calc_ipi = "P";
        r.lancar_ipi = 2;
        r.codigo_enq_ipi = "301";
        r.classe_enq_ipi = "ABC";
        rt::Byte by = c.byOperation;
        auto on = st_rules::applyRule(r, by);
        SCOPED_TRACE(c.cst);
        EXPECT_EQ(on.calcIpi, c.calc);
        // A closed calculation field must also lose its value, so blank is the exact opposite of
        // open.
        EXPECT_EQ(r.tp_calc_ipi.blank(), !c.calc);
        EXPECT_EQ(on.bookIpi, c.book);
        // The starting value 2 survives only while booking is open; otherwise it falls to 0.
        EXPECT_EQ(r.lancar_ipi, c.book ? 2 : 0);
        EXPECT_EQ(on.framingCode, c.framingCode);
        EXPECT_EQ(std::string(r.codigo_enq_ipi.clipped()), c.code);
        EXPECT_EQ(r.classe_enq_ipi.blank(), std::string(c.cst) == "NA");
    }
}

TEST(StRules, PisCodeAndRegimeGiveTypeAndRate) {
    // The same code, regime and type are given to PIS and COFINS, so one row exercises both taxes.
    struct Case {
        const char* cst;
        rt::Byte regime;
        const char* typeBefore;
        bool typeOpen;
        const char* type;
        bool rateOpen;
    };
    // Code 49 leaves the type to the user, and the rate opens for P but not for Q. The other codes
    // fix the type: 01 turns Q into P, 03 turns P into Q and 06 blanks it. Code 02 under regime 0
    // gives P, yet its rate stays closed.
    const Case cases[] = {
        {"01", 1, "Q", false, "P", true}, {"02", 0, "", false, "P", false}, {"03", 1, "P", false, "Q", false},
        {"06", 2, "P", false, "", false}, {"49", 2, "P", true, "P", true},  {"49", 2, "Q", true, "Q", false},
    };
    for (const auto& c : cases) {
        StRecord r;
        r.cst_pis = c.cst;
        r.cst_cofins = c.cst;
        r.calc_pis = r.calc_cofins = c.regime;
        r.tp_calc_pis = r.tp_calc_cofins = c.typeBefore;
        // The amounts themselves do not matter, only whether the rule keeps them or sets them to
        // zero.
        r.aliq_pis = 165LL;
        r.aliq_cofins = 76LL;
        rt::Byte by = 0;
        auto on = st_rules::applyRule(r, by);
        SCOPED_TRACE(std::string(c.cst) + "/" + std::to_string(c.regime) + "/" + c.typeBefore);
        EXPECT_EQ(on.calcPis, c.typeOpen);
        EXPECT_EQ(on.calcCofins, c.typeOpen);
        EXPECT_EQ(std::string(r.tp_calc_pis.clipped()), c.type);
        EXPECT_EQ(on.ratePis, c.rateOpen);
        EXPECT_EQ(r.aliq_pis.isZero(), !c.rateOpen);
        EXPECT_EQ(r.aliq_cofins.isZero(), !c.rateOpen);
    }
    // The record is reused for two rules: indicator 2 closes the ISSQN fields and zeroes both
    // rates, then an entry operation closes the IPI discount and clears its flag.
    StRecord r;
    r.indic_exigi_issqn = "2";
    r.taxa_bc_issqn = 5LL;
    r.aliq_issqn = 3LL;
    rt::Byte by = 0;
    EXPECT_FALSE(st_rules::applyRule(r, by).issqn);
    EXPECT_TRUE(r.taxa_bc_issqn.isZero() && r.aliq_issqn.isZero());
    r.tp_operacao = "E";
    r.desc_ipi_bc = 1;
    EXPECT_FALSE(st_rules::applyRule(r, by).discountIpiBase);
    EXPECT_EQ(r.desc_ipi_bc, 0);
}

TEST(StRules, IcmsRowByRegimeCodeTreatmentContributorAndState) {
    // Each choice is a label followed by # and the value stored for it. The lists differ in the
    // values allowed, and in the forced list 0 carries another label.
    const std::string two = "0 - Não se aplica|#0|11 - ICMS antecipado em dados adicionais|#11";
    const std::string three =
        "0 - Não se aplica|#0|1 - Destacar e somar na NF|#1|11 - ICMS antecipado em dados adicionais|#11";
    const std::string forced = "0 - ICMS Antecipado em Dados Adicionais|#0|1 - Destacar e somar na NF|#1";
    struct Case {
        // Under regime 1 the rows carry a CST, under regime 2 a CSOSN. The treatment before and
        // after are separate columns, because some codes change it.
        rt::Byte regime;
        const char *cst, *csosn;
        rt::Byte treatment, contributor;
        const char* uf;
        // expected
        bool modality, reduction, treatmentOpen, rate, sharing, mva;
        rt::Byte treatmentAfter;
        const std::string* items;
    };
    // CST 10 with treatment 0 is forced to 1 and its field closes. Sharing needs a contributor
    // value other than 1 and a state other than the issuer's: RJ with contributor 0 or 2 opens it,
    // SP with contributor 2 does not. Of these codes only CSOSN 101 closes the rate.
    const Case cases[] = {
        {1, "00", "", 0, 1, "RJ", true, false, true, true, false, false, 0, &two},
        {1, "20", "", 11, 0, "RJ", true, true, true, true, true, false, 11, &two},
        {1, "10", "", 0, 2, "RJ", true, false, false, true, true, true, 1, &forced},
        {1, "30", "", 1, 1, "RJ", false, false, false, true, false, true, 1, &forced},
        {1, "41", "", 11, 2, "SP", false, false, true, true, false, true, 11, &two},
        {1, "40", "", 0, 0, "RJ", false, false, true, false, true, false, 0, &two},
        {2, "", "202", 0, 1, "RJ", false, false, false, true, false, true, 1, &forced},
        {2, "", "900", 1, 1, "RJ", true, true, true, true, false, true, 1, &three},
        {2, "", "101", 1, 1, "RJ", false, false, true, false, false, true, 1, &two},
    };
    for (const auto& c : cases) {
        SticmsRecord r;
        r.cst_icms = c.cst;
        r.csosn = c.csosn;
        r.somar_icmsst_nf = c.treatment;
        r.contribuinte_icms = c.contributor;
        r.uf = c.uf;
        // Every field that a code can close starts with a value, so clearing can be told from
        // never having been set.
        r.modal_bc_icms = "3";
        r.perc_red_bc_icms = 120LL;
        r.aliq_icms = 18LL;
        r.perc_marg_vl_icmsst = 40LL;
        r.perc_fcp_uf_dest = 2LL;
        // The last argument is the issuer's state; the rows with uf SP are therefore sales inside
        // the state.
        auto on = st_rules::applyRow(r, c.regime, "SP");
        SCOPED_TRACE(std::string(c.cst) + c.csosn + "/" + std::to_string(c.treatment));
        // The CST field belongs to regime 1 alone; under regime 2 it is closed.
        EXPECT_EQ(on.cst, c.regime == 1);
        EXPECT_EQ(on.modality, c.modality);
        EXPECT_EQ(r.modal_bc_icms.blank(), !c.modality);
        EXPECT_EQ(on.reduction, c.reduction);
        // A reduction above 100 becomes 100; the base follows the modality.
        EXPECT_EQ(r.perc_red_bc_icms.str(), c.reduction ? "100.0000" : "0.0000");
        // The base is 100 less the reduction while the modality is open. CST 20 has its 120 cut to
        // 100, leaving 0; CST 00 has no reduction and gets 100; CST 40 has no modality and also
        // gets 0.
        EXPECT_EQ(r.perc_bc_icms.str(), c.modality ? (c.reduction ? "0.0000" : "100.0000") : "0.0000");
        EXPECT_EQ(on.treatment, c.treatmentOpen);
        EXPECT_EQ(r.somar_icmsst_nf, c.treatmentAfter);
        EXPECT_EQ(on.treatmentItems, *c.items);
        EXPECT_EQ(on.rate, c.rate);
        EXPECT_EQ(r.aliq_icms.isZero(), !c.rate);
        EXPECT_EQ(on.sharing, c.sharing);
        EXPECT_EQ(r.perc_fcp_uf_dest.isZero(), !c.sharing);
        EXPECT_EQ(on.mva, c.mva);
        EXPECT_EQ(r.perc_marg_vl_icmsst.isZero(), !c.mva);
    }
}

TEST(StRules, FramingRanges) {
    EXPECT_TRUE(st_rules::framingInRange("52", "301"));
    EXPECT_FALSE(st_rules::framingInRange("02", "005"));
    // A character that is not a digit fails the check even though the code starts like one in
    // range.
    EXPECT_FALSE(st_rules::framingInRange("02", "30x"));
    EXPECT_TRUE(st_rules::framingInRange("04", "099"));
    EXPECT_FALSE(st_rules::framingInRange("55", "200"));
    // Code 50 has no range to meet, so even letters pass.
    EXPECT_TRUE(st_rules::framingInRange("50", "abc"));
}

// ---- the registers on the database ------------------------------------------

void names() {
    // The start helpers call this inside the run, before the buffers are opened, because the names
    // have to be set on the buffers the form will use.
    st.setName("dulvan.st");
    sticms.setName("dulvan.sticms");
}

// The tables are built once for the suite and refilled for each test. The open helpers prepare the
// buffers inside the driver's run and then start a form or the list; the fixture's own connection
// serves to check the stored rows and to play another station.
class St : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        makeDatabase({{"dulvan01.sql", "dulvan.st"},
                      {"dulvan01.sql", "dulvan.sticms"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvan01.sql", "dulvan.tabobsfiscal"},
                      {"dulvan01.sql", "dulvan.stxtes"},
                      {"tov0001.sql", "calbet.tes"},
                      {"dulvanfn01.sql", "dulvan.log"}});
        // The remarks' list, until it lands: chooses remark 7.
        rt::proc::registerProcedure("BrowseInfComp", [] {
            GlobalRequest = 0;
            // The stub leaves its choice as a picker does: the key in the shared buffer and a
            // completed response.
            tabobsfiscal.rec.codigo = 7;
            GlobalResponse = RequestCompleted;
        });
    }
    // Head office 1 (state SP). Rules: 1 exit with four ICMS rows (CST 10
    // and 30 without treatment, one for the issuer's state, one to replicate
    // from), 2 entry, 3 inactive, 4 of issuer RJ, 5 exemption with a framing
    // code out of range, 7 and 8 exits; a rule of head office 2. Rows of other
    // rules for &Replicar: 201 matches; 202 contributor 1, 301 inactive rule,
    // 401 other issuer do not. Operation types 10 and 20; links of rules 1, 2
    // and one pair naming rule 1 as the replacing rule.
    void SetUp() override {
        regtest::Fixture::SetUp();
        if (IsSkipped() || !db_) return;
        // Company and head office are both 1, so the rule stored for head office 2 must stay out
        // of the list and out of the numbering.
        glo::id_empmatriz = 1;
        glo::id_empresa = 1;
        // The triggers go first, since a test that stopped halfway can leave one behind and its
        // failures would spread. The sequences are moved on after the fixed ids are inserted: the
        // next rule gets id 21 and the next ICMS row 501, so tests can pick out new rows by id.
        // The highest code in head office 1 is 8, which makes 9 the proposed one.
        db_->exec(
            "DROP TRIGGER IF EXISTS falha ON dulvan.sticms; DROP TRIGGER IF EXISTS falha ON dulvan.stxtes; "
            "TRUNCATE dulvan.st, dulvan.sticms, dulvan.stxtes, dulvan.cst RESTART IDENTITY; "
            "TRUNCATE dulvan.log, dulvan.empresa, calbet.tes, dulvan.tabobsfiscal; "
            "INSERT INTO dulvan.empresa (id_empresa, razao_social, estado, id_matriz) VALUES (1, 'Matriz', 'SP', 1); "
            "INSERT INTO dulvan.cst (codigo, descricao, tributo, tp_operacao, dt1, dt2) VALUES "
            "('01', 'Operação tributável', 'PIS', 'A', '2000-01-01', NULL), "
            "('03', 'Por unidade', 'PIS', 'S', '2000-01-01', NULL), "
            "('50', 'Com crédito', 'PIS', 'E', '2000-01-01', NULL), "
            "('99', 'Vencida', 'PIS', 'A', '2000-01-01', '2001-01-01'), "
            "('101', 'Com crédito', 'SIMPLES', 'S', '2000-01-01', NULL), "
            "('202', 'Sem crédito com ST', 'SIMPLES', 'S', '2000-01-01', NULL), "
            "('400', 'Não tributada', 'SIMPLES', 'A', '2000-01-01', NULL), "
            "('900', 'Outros', 'SIMPLES', 'A', '2000-01-01', NULL); "
            "INSERT INTO dulvan.st (id_st, id_empresa, codigo, descricao, tp_operacao, ativa, cst_ipi, "
            "codigo_enq_ipi, cst_pis, cst_cofins, uf_emitente, reg_tributacao, indic_exigi_issqn) VALUES "
            "(1, 1, 1, 'Venda tributada', 'S', 1, '50', '999', '01', '01', 'SP', 1, '1'), "
            "(2, 1, 2, 'Compra', 'E', 1, '00', '999', '50', '50', 'SP', 1, '1'), "
            "(3, 1, 3, 'Inativa', 'S', 0, '50', '999', '01', '01', 'SP', 1, '1'), "
            "(4, 1, 4, 'Outro emitente', 'S', 1, '50', '999', '01', '01', 'RJ', 1, '1'), "
            "(5, 1, 5, 'Isenta fora da faixa', 'S', 1, '52', '005', '01', '01', 'SP', 1, '1'), "
            "(7, 1, 7, 'Outra venda', 'S', 1, '50', '999', '01', '01', 'SP', 1, '1'), "
            "(8, 1, 8, 'Mais uma venda', 'S', 1, '50', '999', '01', '01', 'SP', 1, '1'), "
            "(9, 2, 20, 'De outra matriz', 'S', 1, '50', '999', '01', '01', 'SP', 1, '1'); "
            "SELECT setval('dulvan.st_id_st_seq', 20); "
            "INSERT INTO dulvan.sticms (id_sticms, id_st, uf, cst_icms, modal_bc_icms, perc_red_bc_icms, "
            "perc_bc_icms, aliq_icms, somar_icmsst_nf, contribuinte_icms, lancar_icms, st_especifica, "
            "perc_fcp_uf_dest, aliq_icms_uf_dest, aliq_icms_inter) VALUES "
            "(101, 1, 'RJ', '10', '3', 0, 100, 12, 0, 1, 0, '', 0, 0, 0), "
            "(102, 1, 'MG', '30', NULL, 0, 0, 12, 0, 1, 0, '', 0, 0, 0), "
            "(103, 1, 'SP', '00', '3', 0, 100, 18, 11, 0, 0, '', 0, 0, 0), "
            "(104, 1, 'MG', '00', '3', 0, 100, 12, 11, 2, 0, '', 2, 18, 12), "
            "(201, 7, 'MG', '00', '3', 0, 100, 12, 11, 0, 0, '', 0, 0, 0), "
            "(202, 7, 'MG', '00', '3', 0, 100, 12, 11, 1, 0, '', 0, 0, 0), "
            "(301, 3, 'MG', '00', '3', 0, 100, 12, 11, 0, 0, '', 0, 0, 0), "
            "(401, 4, 'MG', '00', '3', 0, 100, 12, 11, 0, 0, '', 0, 0, 0); "
            "SELECT setval('dulvan.sticms_id_sticms_seq', 500); "
            "INSERT INTO calbet.tes (id_tes, id_empresa, codigo, descr) VALUES (1, 1, 10, 'Venda'), (2, 1, 20, 'Compra'); "
            "INSERT INTO dulvan.stxtes (id_empresa, cod_st, cod_tes, cod_st_exclusivo) VALUES "
            "(1, 1, 10, NULL), (1, 2, 20, NULL), (1, 5, 10, 1)");
        registers::forgetLastSaved();
        // 63 sets the six lowest bits; the rights test logs in again with just the lowest four.
        loginWith("ST", 63);
    }

    // The rule `rule` (0: none) in the thread's st buffer, and the ICMS row
    // `row` read and watched, for UpdateSTICMS.
    static void openRow(Driver& d, int rule, int row, rt::Long action) {
        regtest::startWith(d, UpdateSTICMS, action, [rule, row] {
            names();
            st.open();
            sticms.open();
            st.clear();
            st.rec.id_st = rule;
            st.get("KEYID");
            sticms.clear();
            // With row 0 the buffer stays cleared, which is what an insert starts from.
            if (row) {
                sticms.rec.id_sticms = row;
                // The watch is set before the read, so that it covers the row this get brings in.
                sticms.watch();
                sticms.get();
            }
        });
    }
    // Rule 0 leaves a cleared buffer for an insert. The response is optional, for tests that check
    // only the stored data.
    static void openRule(Driver& d, int rule, rt::Long action, rt::Long* response = nullptr) {
        regtest::startWith(
            d, UpdateST, action,
            [rule] {
                names();
                st.open();
                st.clear();
                if (rule) {
                    st.rec.id_st = rule;
                    st.watch();
                    st.get();
                }
            },
            {}, response);
    }
    // Request 0 opens the plain list; SelectRecord opens it in select mode.
    static void openList(Driver& d, rt::Long request = 0) {
        d.start(
            [request] {
                names();
                st.clear();
                GlobalRequest = request;
                BrowseST();
            },
            "BrowseST");
    }
    // Takes the text before answering, as the answer dismisses the box. Without a message it
    // returns a marker instead of failing, so a comparison reports what was missing.
    static std::string answer(Driver& d, int button = rt::ui::Ok) {
        if (!d.hasMessage()) return "(no message)";
        std::string t = d.message().text;
        d.answer(button);
        return t;
    }
};

TEST_F(St, AutomaticCodeChangeStaysInTheBufferUntilOk) {
    // Both rows have treatment 0, which triggers the change: CST 10 becomes 00 and CST 30 becomes
    // 41.
    for (int row : {101, 102}) {
        SCOPED_TRACE(row);
        Driver d;
        openRow(d, 1, row, ChangeRecord);
        std::string from = row == 101 ? "10" : "30", to = row == 101 ? "00" : "41";
        // The notice comes before the form's window, so it has to be answered before the window
        // can be used.
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "Aviso - Conferir com atenção!!!");
        EXPECT_EQ(answer(d), "CST do ICMS alterado de \"" + from + "\" para \"" + to +
                                 "\" para atender novas regras de validação da NFe 2.0/SPED!");
        auto w = d.window("Altera ICMS");
        // The field shows the code with its description; the first two characters are the code.
        EXPECT_EQ(w.shows("CST:").substr(0, 2), to);
        w.press("&Cancelar");
        // The automatic change does not count as the user's own, so cancelling asks nothing.
        EXPECT_FALSE(d.hasMessage());
        // The old code and treatment 0 are still stored, so the announced change had reached the
        // buffer only.
        EXPECT_EQ(one("SELECT cst_icms || '/' || somar_icmsst_nf FROM dulvan.sticms WHERE id_sticms=" +
                      std::to_string(row)),
                  from + "/0");
    }
    Driver d;
    openRow(d, 1, 101, ChangeRecord);
    answer(d);
    d.window("Altera ICMS").press("&OK");
    EXPECT_FALSE(d.hasWindow("Altera ICMS")) << (d.hasMessage() ? d.message().text : "");
    // Now the change is stored: the treatment moves from 0 to 11 together with the code, and the
    // row is stamped with today's date.
    EXPECT_EQ(one("SELECT cst_icms || '/' || somar_icmsst_nf || '/' || (dt_atual = current_date) "
                  "FROM dulvan.sticms WHERE id_sticms=101"),
              "00/11/true");
    EXPECT_EQ(one("SELECT operacao || ' ' || tabela || ' ' || id || ' ' || descricao FROM dulvan.log"),
              "ALT sticms 101 RJ");
}

TEST_F(St, ReplicarCopiesTheSharingRatesToMatchingRowsOnly) {
    Driver d;
    openRow(d, 1, 104, ChangeRecord);
    auto w = d.window("Altera ICMS");
    // Row 104 is for MG with contributor 2 and the issuer is in SP, so its sharing fields are open
    // and there is something to replicate.
    ASSERT_TRUE(w.enabled("&Replicar"));
    w.press("&Replicar");
    EXPECT_EQ(d.message().caption, "Confirme");
    // The count is shown before anything is written. Of the four rows outside rule 1 only 201
    // qualifies.
    EXPECT_EQ(answer(d, rt::ui::Yes), "Confirma atualizar 1 registro(s)?");
    EXPECT_EQ(answer(d), "Registro(s) atualizados com sucesso!");
    // Row 201 takes 2, 18 and 12 from row 104; the three near misses keep their zeros.
    EXPECT_EQ(one("SELECT string_agg(id_sticms || ':' || perc_fcp_uf_dest || '/' || aliq_icms_uf_dest || '/' || "
                  "aliq_icms_inter, ' ' ORDER BY id_sticms) FROM dulvan.sticms WHERE id_sticms > 104"),
              "201:2.00/18.00/12.00 202:0.00/0.00/0.00 301:0.00/0.00/0.00 401:0.00/0.00/0.00");
    // A quote in the state is a state like another: no row has it.
    w.enter("UF:", "M'");
    w.press("&Replicar");
    EXPECT_EQ(answer(d), "Não há registro para atualização!");
    // A row for the issuer's own state shares nothing.
    w.enter("UF:", "SP");
    // Entering the issuer's state closes the sharing fields, and the button goes with them.
    EXPECT_FALSE(w.enabled("&Replicar"));
    w.press("&Cancelar");
}

TEST_F(St, RowChecksAndRemarkLookup) {
    Driver d;
    openRow(d, 1, 0, InsertRecord);
    auto w = d.window("Novo ICMS");
    w.enter("UF:", "RJ");
    w.choose("CST:", "20 - Com redução de base de cálculo");
    w.enter("Redução BC %:", "120");
    // The limit is applied on leaving the field, not on saving.
    EXPECT_EQ(w.shows("Redução BC %:").substr(0, 3), "100");
    // Back to zero, which the field accepts but &OK must refuse for CST 20.
    w.enter("Redução BC %:", "0");
    w.enter("Mensagem NF 1:", "99");   // no such remark: the list picks one
    EXPECT_EQ(rt::clip(w.shows("Mensagem NF 1:")), "000007");
    w.press("&OK");
    EXPECT_EQ(answer(d), "Redução da Base de Cálculo não informada para o CST 20!");
    w.enter("Redução BC %:", "10");
    w.choose("Lançar na Coluna:", "Outras");
    w.press("&OK");
    // RJ for contributors is row 101's key.
    EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Id ST + UF + ST Específica + "
                         "Contribuinte do ICMS");
    // Both refused saves left the four rows of rule 1 as they were.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.sticms WHERE id_st=1"), "4");
    w.enter("UF:", "PR");
    w.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // A reduction of 10 gives a base of 100 - 10 = 90, and the picked remark 7 is stored with the
    // row.
    EXPECT_EQ(one("SELECT uf || cst_icms || ' ' || perc_bc_icms || '/' || cod_mensagemnf1 FROM dulvan.sticms "
                  "WHERE id_sticms > 500"),
              "PR20 90.0000/7");
    // The form stays open for the next row.
    EXPECT_TRUE(d.hasWindow("Novo ICMS"));
    w.press("&Cancelar");
}

TEST_F(St, EarlyWriteByALinkThenCancelKeepsTheRuleWithItsTrail) {
    Driver d;
    rt::Long response = 0;
    openRule(d, 0, InsertRecord, &response);
    auto w = d.window("Nova ST");
    // One above the highest code of head office 1; code 20 belongs to head office 2 and does not
    // count.
    EXPECT_EQ(rt::clip(w.shows("Código:")), "000009");
    w.tab("Tipo Entrada/Saída");
    // Without the three codes nothing is written.
    w.enter("tip:Código do Tipo Entrada/Saída", "10");
    w.press("&Adiciona");
    // The eight rules of the setup and no ninth: the link is refused before the rule is written.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.st"), "8");
    w.tab("IPI (*)");
    w.choose("tip:CST do IPI", "50 - Saída tributada");
    w.tab("PIS (*)");
    w.choose("tip:CST do PIS", "01 - Operação tributável");
    w.tab("COFINS (*)");
    w.choose("tip:CST do COFINS", "03 - Por unidade");
    w.tab("Tipo Entrada/Saída");
    // No operation type 99 exists, so the link is rejected although the three codes are now
    // chosen.
    w.enter("tip:Código do Tipo Entrada/Saída", "99");
    w.press("&Adiciona");
    EXPECT_EQ(answer(d), "Código do Tipo Entrada/Saída inválido!");
    w.enter("tip:Código do Tipo Entrada/Saída", "10");
    w.press("&Adiciona");
    EXPECT_EQ(regtest::columnOf(w, "Código", 1).size(), 1u);
    // The first id after the sequence's 20: the earlier attempts wrote no rule and used up no
    // number.
    EXPECT_EQ(one("SELECT id_st || ' ' || codigo FROM dulvan.st WHERE codigo=9"), "21 9");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.stxtes WHERE cod_st=9 AND cod_tes=10"), "1");
    w.press("&Cancelar");
    // Cancel may or may not ask something; answering Yes lets the form close in either case.
    if (d.hasMessage()) answer(d, rt::ui::Yes);
    EXPECT_FALSE(d.hasWindow("Nova ST"));
    // The link already refers to this rule, so cancelling must not take it away.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.st WHERE codigo=9"), "1");
    // One insert entry and nothing else: the cancel adds no trail of its own.
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || id, ',') FROM dulvan.log WHERE tabela='st'"), "INC 21");
}

// Another station (the fixture's own connection) saves the proposed code
// while the rule is being typed: the early write, by a link or by the first
// ICMS row, names the key and writes nothing; the other rule stays whole.
TEST_F(St, EarlyWriteOfACodeAnotherStationTookIsADuplicate) {
    for (bool byLink : {true, false}) {
        SCOPED_TRACE(byLink ? "link" : "ICMS row");
        // Both passes share the database. Without this the second pass would be proposed 13
        // instead of 9, and the log count would include the first pass.
        db_->exec("DELETE FROM dulvan.st WHERE codigo IN (9, 12); DELETE FROM dulvan.log");
        Driver d;
        openRule(d, 0, InsertRecord);
        auto w = d.window("Nova ST");
        EXPECT_EQ(rt::clip(w.shows("Código:")), "000009");
        // Counted anew in each pass, because the link that the first pass made for code 12 is
        // still there in the second.
        const std::string links = one("SELECT count(*) FROM dulvan.stxtes");
        const std::string rows = one("SELECT count(*) FROM dulvan.sticms");
        w.enter("Descrição:", "Minha");
        w.choose("tip:CST do IPI", "50 - Saída tributada");
        w.tab("PIS (*)");
        w.choose("tip:CST do PIS", "01 - Operação tributável");
        w.tab("COFINS (*)");
        w.choose("tip:CST do COFINS", "01 - Operação tributável");
        w.tab("ICMS (*)");
        w.choose("Regime Tributação:", "Tributação Normal");
        // Saved after the form has proposed 9. Saved earlier, it would only make the form propose
        // 10 and nothing would collide.
        db_->exec("INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, uf_emitente) VALUES "
                  "(1, 9, 'Da outra', 'S', 1, 'SP')");
        // The same step runs twice, first against the taken code and then with a free one, so only
        // the code can account for the different outcome.
        auto writeEarly = [&] {
            if (byLink) {
                w.tab("Tipo Entrada/Saída");
                w.enter("tip:Código do Tipo Entrada/Saída", "10");
                w.press("&Adiciona");
            } else {
                w.tab("ICMS (*)");
                w.press("&Novo");
            }
        };
        writeEarly();
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
        EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Código + Empresa");
        // An ICMS row needs a stored rule to belong to, so its form must not open when the rule
        // could not be written.
        EXPECT_FALSE(d.hasWindow("Novo ICMS"));
        // The cursor goes to the field whose value has to change.
        EXPECT_EQ(w.focused(), "Código:");
        // Description and state are still the other station's, so the early write did not
        // overwrite its rule.
        EXPECT_EQ(one("SELECT string_agg(descricao || '/' || uf_emitente, ',') FROM dulvan.st WHERE codigo=9"),
                  "Da outra/SP");
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.stxtes"), links);
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.sticms"), rows);
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
        // Another code: the early write goes through.
        w.enter("Código:", "12");
        writeEarly();
        EXPECT_FALSE(d.hasMessage()) << d.message().text;
        if (byLink) {
            EXPECT_EQ(one("SELECT count(*) FROM dulvan.stxtes WHERE cod_st=12 AND cod_tes=10"), "1");
        } else {
            ASSERT_TRUE(d.hasWindow("Novo ICMS"));
            d.window("Novo ICMS").press("&Cancelar");
            if (d.hasMessage()) answer(d, rt::ui::Yes);
        }
        // Each station ends up with its own rule, under codes 9 and 12.
        EXPECT_EQ(one("SELECT string_agg(descricao, ',' ORDER BY codigo) FROM dulvan.st WHERE codigo IN (9, 12)"),
                  "Da outra,Minha");
        w.press("&Cancelar");
        if (d.hasMessage()) answer(d, rt::ui::Yes);
    }
}

// A description is kept to its 60 characters, whatever is typed, and the
// rule is stored with what the field shows.
TEST_F(St, ADescriptionLongerThanItsPictureIsCutToSixty) {
    const std::string shown = std::string(57, 'a') + "çãé";   // 60 characters, 63 bytes
    Driver d;
    openRule(d, 0, InsertRecord);
    auto w = d.window("Nova ST");
    // The text typed is 64 characters long. A cut at 60 bytes would keep the ç and split the ã, so
    // the limit has to count characters.
    w.enter("Descrição:", shown + "ÓNUS");
    EXPECT_EQ(rt::clip(w.shows("Descrição:")), shown);
    w.choose("tip:CST do IPI", "50 - Saída tributada");
    // The early-write tests above leave this choice open; a rule saved with &OK is given it here.
    w.choose("Tipo do Cálculo:", "Alíquota");
    w.tab("PIS (*)");
    w.choose("tip:CST do PIS", "01 - Operação tributável");
    w.tab("COFINS (*)");
    w.choose("tip:CST do COFINS", "01 - Operação tributável");
    w.tab("ICMS (*)");
    w.choose("Regime Tributação:", "Tributação Normal");
    w.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(one("SELECT rtrim(descricao) FROM dulvan.st WHERE codigo=9"), shown);
    // The audit entry carries the shortened text too, not what was typed.
    EXPECT_EQ(one("SELECT descricao FROM dulvan.log WHERE tabela='st'"), shown);
    w.press("&Cancelar");
    if (d.hasMessage()) answer(d, rt::ui::Yes);
}

TEST_F(St, EarlyWriteThenOkRewritesTheRuleAsAChange) {
    Driver d;
    openRule(d, 0, InsertRecord);
    auto w = d.window("Nova ST");
    // The quotes must reach the database unchanged, both in the early insert and in the later
    // update.
    w.enter("Descrição:", "Regra 'nova' com aspas");
    w.choose("tip:CST do IPI", "50 - Saída tributada");
    w.choose("Tipo do Cálculo:", "Alíquota");
    w.tab("PIS (*)");
    w.choose("tip:CST do PIS", "01 - Operação tributável");
    w.tab("COFINS (*)");
    w.choose("tip:CST do COFINS", "01 - Operação tributável");
    w.tab("ICMS (*)");
    w.choose("Regime Tributação:", "Tributação Normal");
    // Opening the first ICMS row writes the rule, so that the row has an id to refer to.
    w.press("&Novo");
    auto r = d.window("Novo ICMS");
    r.enter("UF:", "PR");
    r.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    // After a save the row form waits for another row, so it has to be closed before going on with
    // the rule.
    r.press("&Cancelar");
    EXPECT_EQ(w.rows("UF").size(), 1u);
    w.press("&OK");
    ASSERT_FALSE(d.hasMessage()) << d.message().text;
    EXPECT_EQ(rt::clip(w.shows("Código:")), "000010");   // ready for the next rule
    EXPECT_EQ(one("SELECT descricao || '/' || reg_tributacao FROM dulvan.st WHERE codigo=9"),
              "Regra 'nova' com aspas/1");
    // &OK finds the rule already stored and logs a change, not a second insert. The ids show the
    // order: rule, row, rule again.
    EXPECT_EQ(one("SELECT string_agg(operacao || ' ' || tabela, ',' ORDER BY id_log) FROM dulvan.log"),
              "INC st,INC sticms,ALT st");
    w.press("&Cancelar");
}

TEST_F(St, FramingCodeIsPaddedAndCheckedAgainstItsRange) {
    Driver d;
    openRule(d, 0, InsertRecord);
    auto w = d.window("Nova ST");
    w.choose("tip:CST do IPI", "52 - Saída isenta");
    // The code is padded to 005 before the check, and 5 lies outside 301 to 399.
    w.enter("Código de Enquadramento:", "5");
    EXPECT_EQ(answer(d), "CST de Isenção e Código de Enquadramento incompatível!|CST (02 ou 52) e Código de "
                         "Enquadramento fora da faixa (301 até 399).");
    // The refused code stays in the field in its padded form for the user to correct.
    EXPECT_EQ(rt::clip(w.shows("Código de Enquadramento:")), "005");
    w.enter("Código de Enquadramento:", "3x1");
    // What the message says is not checked here, only that letters inside the code bring one up.
    EXPECT_NE(answer(d), "(no message)");
    w.enter("Código de Enquadramento:", "301");
    EXPECT_FALSE(d.hasMessage());
    w.press("Código de Enquadramento Legal Definido por Operação (TES)");
    // The check box replaces the typed 301 and locks the field, the same outcome as code 52 with
    // the flag on in the rule table.
    EXPECT_EQ(rt::clip(w.shows("Código de Enquadramento:")), "OP");
    EXPECT_FALSE(w.enabled("Código de Enquadramento:"));
    w.press("&Cancelar");
    if (d.hasMessage()) answer(d, rt::ui::Yes);
}

TEST_F(St, DuplicarCopiesTheRuleAndItsRowsOrNothing) {
    // A failure of the second row's copy leaves nothing of the copy.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.id_st > 20 AND NEW.uf = 'MG' THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; END $$; "
              "CREATE TRIGGER falha BEFORE INSERT ON dulvan.sticms FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    Driver d;
    openList(d);
    auto w = d.window(" Situação Tributária");
    EXPECT_FALSE(w.visible("Duplicar"));
    w.key(rt::ui::Key::Ctrl | 'A');
    ASSERT_TRUE(w.visible("Duplicar"));
    // The first line of the list is rule 1, the one with four ICMS rows.
    w.highlight("list", 0);
    w.press("Duplicar");
    EXPECT_EQ(answer(d, rt::ui::Yes), "Confirma duplicar ST?");
    std::string failure = answer(d);
    // Only the fixed end of the text is compared; what comes before it depends on the database
    // error.
    EXPECT_NE(failure.find(")/ ao gravar ST-ICMS!"), std::string::npos) << failure;
    // Eight rules and eight rows is exactly the setup, so the rule and the row copied before the
    // failure were undone together.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.st"), "8");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.sticms"), "8");
    EXPECT_FALSE(d.hasWindow("Editar ST"));

    db_->exec("DROP TRIGGER falha ON dulvan.sticms");
    w.highlight("list", 0);
    w.press("Duplicar");
    EXPECT_EQ(answer(d, rt::ui::Yes), "Confirma duplicar ST?");
    ASSERT_TRUE(d.hasWindow("Editar ST")) << (d.hasMessage() ? d.message().text : "");
    auto f = d.window("Editar ST");
    EXPECT_EQ(rt::clip(f.shows("Código:")), "000009");
    // The copy opens in the edit form, yet its code and operation type can still be changed.
    EXPECT_FALSE(f.readOnly("Código:"));
    EXPECT_TRUE(f.enabled("Tipo de Operação:"));
    // The copy was stored before this form opened, so cancelling the form leaves it in place, as
    // the next check shows.
    f.press("&Cancelar");
    if (d.hasMessage()) answer(d, rt::ui::Yes);
    EXPECT_EQ(one("SELECT descricao || '/' || count(*) FROM dulvan.st s JOIN dulvan.sticms i USING (id_st) "
                  "WHERE s.codigo=9 GROUP BY descricao"),
              "Venda tributada/4");
    // Links to operation types are not part of a copy; rule 1 has one and the new rule has none.
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.stxtes WHERE cod_st=9"), "0");
    w.press("&Fechar");
}

TEST_F(St, DeleteTakesTheRowsAndLinksOrNothing) {
    // The trigger refuses the removal of links, so the delete fails partway through and must
    // restore what it had already taken.
    db_->exec("CREATE OR REPLACE FUNCTION dulvan.falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "RAISE EXCEPTION 'falha forçada'; END $$; "
              "CREATE TRIGGER falha BEFORE DELETE ON dulvan.stxtes FOR EACH ROW EXECUTE FUNCTION dulvan.falha()");
    {
        Driver d;
        rt::Long response = 0;
        openRule(d, 1, DeleteRecord, &response);
        answer(d);                     // warning 32
        while (d.hasMessage()) answer(d);
        // Lets the run finish, since the response is written only at its end.
        d.idle();
        EXPECT_EQ(response, RequestCancelled);
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.st WHERE id_st=1"), "1");
        // The rule and its four rows survive a failure that occurred in a third table.
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.sticms WHERE id_st=1"), "4");
    }
    db_->exec("DROP TRIGGER falha ON dulvan.stxtes");
    Driver d;
    rt::Long response = 0;
    openRule(d, 1, DeleteRecord, &response);
    answer(d);
    d.idle();
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.st WHERE id_st=1"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.sticms WHERE id_st=1"), "0");
    // Two links go: rule 1's own, and the link of rule 5 that names rule 1 as its replacement. The
    // link of rule 2 has nothing to do with it and stays.
    EXPECT_EQ(one("SELECT string_agg(cod_st || ':' || cod_tes, ' ') FROM dulvan.stxtes"), "2:20");
    EXPECT_EQ(one("SELECT operacao || ' ' || id FROM dulvan.log"), "EXC 1");
}

TEST_F(St, ListRightsFiltersAndRedFramingCell) {
    // The sum is 15, so of the six bits given in SetUp the two highest are missing.
    loginWith("ST", 1 | 2 | 4 | 8);
    Driver d;
    openList(d);
    auto w = d.window(" Situação Tributária");
    EXPECT_FALSE(w.enabled("E&xcluir"));
    w.key(rt::ui::Key::Ctrl | 'A');
    // Ctrl+A may reveal the button, but without the right it stays greyed.
    EXPECT_FALSE(w.enabled("Duplicar"));
    w.activate();
    // Checked again after the window is activated, since a refresh must not give the button back.
    EXPECT_FALSE(w.enabled("E&xcluir"));
    // Active rules of the head office issued in SP.
    EXPECT_EQ(regtest::columnOf(w, "list", 0),
              (std::vector<std::string>{"000001", "000002", "000005", "000007", "000008"}));
    auto styles = w.rowStyles("list");
    ASSERT_EQ(styles.size(), 5u);
    // The third line is rule 5: its code 52 requires 301 to 399 but it has 005, so the framing
    // cell is coloured.
    EXPECT_EQ(styles[2].cell(5).background, 0xFF0000);
    // Rule 1 has no such conflict, and -1 stands for a cell without a colour of its own.
    EXPECT_EQ(styles[0].cell(5).background, -1);
    w.choose("Situação:", " Inativo");
    w.choose("Tipo:", " Saída");
    // The filters combine: inactive exits issued in SP leave rule 3 alone.
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000003"}));
    w.choose("UF Emitente:", "RJ");
    w.choose("Situação:", " Ativo");
    // Rule 4 is the one rule issued in RJ; it is active, so it appears once the situation is set
    // back.
    EXPECT_EQ(regtest::columnOf(w, "list", 0), (std::vector<std::string>{"000004"}));
    w.press("&Fechar");
}

// Another station saves the proposed code, or the same ICMS key, first: the
// duplicate warning names the key, the input stays and nothing is written.
TEST_F(St, AnotherStationsSameKeyIsADuplicateAndNothingIsWritten) {
    {
        Driver d;
        openRule(d, 0, InsertRecord);
        auto w = d.window("Nova ST");
        EXPECT_EQ(rt::clip(w.shows("Código:")), "000009");
        w.enter("Descrição:", "Minha regra");
        w.choose("tip:CST do IPI", "50 - Saída tributada");
        w.choose("Tipo do Cálculo:", "Alíquota");
        w.tab("PIS (*)");
        w.choose("tip:CST do PIS", "01 - Operação tributável");
        w.tab("COFINS (*)");
        w.choose("tip:CST do COFINS", "01 - Operação tributável");
        w.tab("ICMS (*)");
        w.choose("Regime Tributação:", "Tributação Normal");
        // Inserted after the form was filled, so the code was still free when it was proposed and
        // the clash shows only at &OK.
        db_->exec("INSERT INTO dulvan.st (id_empresa, codigo, descricao, tp_operacao, ativa, cst_ipi, codigo_enq_ipi, "
                  "cst_pis, cst_cofins, uf_emitente, reg_tributacao, indic_exigi_issqn) VALUES "
                  "(1, 9, 'Da outra', 'S', 1, '50', '999', '01', '01', 'SP', 1, '1')");
        w.press("&OK");
        ASSERT_TRUE(d.hasMessage());
        EXPECT_EQ(d.message().caption, "AVISO! - Chave duplicada");
        EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Código + Empresa");
        EXPECT_TRUE(d.hasWindow("Nova ST"));
        // The form keeps what was typed, so the user only has to change the code.
        EXPECT_EQ(rt::clip(w.shows("Descrição:")), "Minha regra");
        EXPECT_EQ(one("SELECT string_agg(descricao, ',') FROM dulvan.st WHERE codigo=9"), "Da outra");
        // A refused save leaves no audit entry. The other station's insert bypassed the forms and
        // logged nothing either.
        EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
        w.press("&Cancelar");
        if (d.hasMessage()) answer(d, rt::ui::Yes);
    }
    Driver d;
    openRow(d, 1, 0, InsertRecord);
    auto w = d.window("Novo ICMS");
    w.enter("UF:", "PR");
    // Contributor 1 and the empty specific field match what a new row starts with, so the two rows
    // share the full four-part key.
    db_->exec("INSERT INTO dulvan.sticms (id_st, uf, cst_icms, modal_bc_icms, perc_red_bc_icms, perc_bc_icms, "
              "aliq_icms, somar_icmsst_nf, contribuinte_icms, lancar_icms, st_especifica, perc_fcp_uf_dest, "
              "aliq_icms_uf_dest, aliq_icms_inter) VALUES (1, 'PR', '00', '3', 0, 100, 12, 11, 1, 0, '', 0, 0, 0)");
    w.press("&OK");
    EXPECT_EQ(answer(d), "Impossivel gravar registro, chave duplicada ao gravar: Id ST + UF + ST Específica + "
                         "Contribuinte do ICMS");
    EXPECT_TRUE(d.hasWindow("Novo ICMS"));
    // One row with rate 12 is left: the other station's, neither doubled nor replaced.
    EXPECT_EQ(one("SELECT count(*) || '/' || min(aliq_icms) FROM dulvan.sticms WHERE id_st=1 AND uf='PR'"),
              "1/12.00");
    EXPECT_EQ(one("SELECT count(*) FROM dulvan.log"), "0");
    w.press("&Cancelar");
    if (d.hasMessage()) answer(d, rt::ui::Yes);
}

// The list's own menu part: the view item over a row, then select, which is
// greyed outside select mode; an empty list keeps the view item, greyed.
TEST_F(St, ListPopupOffersViewThenSelect) {
    // The list's buttons follow; Duplicar, hidden until Ctrl+A, is not offered.
    const std::string Extras = "&Relatório|&Aprov. ICMS|Atualizar ST/CEST";
    {
        Driver d;
        openList(d);
        auto w = d.window(" Situação Tributária");
        w.rightClick("list");
        // In this text a bar separates the items, a single dash is a separator line and ~ marks a
        // greyed item.
        EXPECT_EQ(d.popup(), "&Novo|&Editar|E&xcluir|-|&Consultar|-|" + Extras + "|~&Selecionar");
        // An empty choice closes the menu without running anything.
        d.choosePopup("");
        // The only inactive rule is number 3, an exit, so asking for inactive entries empties the
        // list.
        w.choose("Situação:", " Inativo");
        w.choose("Tipo:", " Entrada");
        EXPECT_TRUE(w.rows("list").empty());
        w.rightClick("list");
        // Items that need a row are greyed, while &Novo and the extra buttons stay usable on an
        // empty list.
        EXPECT_EQ(d.popup(), "&Novo|~&Editar|~E&xcluir|-|~&Consultar|-|" + Extras + "|~&Selecionar");
        d.choosePopup("");
        w.press("&Fechar");
    }
    Driver d;
    openList(d, SelectRecord);
    auto w = d.window(" Situação Tributária");
    w.highlight("list", 1);
    w.rightClick("list");
    // Select mode reverses two items: &Selecionar becomes available and deleting is greyed.
    EXPECT_EQ(d.popup(), "&Novo|&Editar|~E&xcluir|-|&Consultar|-|" + Extras + "|&Selecionar");
    d.choosePopup("&Consultar");
    ASSERT_TRUE(d.hasWindow("Consulta ST"));
    // The view opens on the highlighted second line, which is rule 2, and not on the first.
    EXPECT_EQ(rt::clip(d.window("Consulta ST").shows("Código:")), "000002");
    d.window("Consulta ST").press("&Cancelar");
    w.press("&Fechar");
}

}  // namespace
