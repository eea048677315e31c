/*
 * Loads one connected set of rows for the fiscal registers before a test, with company 1 as both
 * the current company and the head office. The tables are created once per suite, and SetUp
 * truncates and refills them, so ids and codes are the same at the start of a test. Many rows come
 * in near-duplicate pairs that differ in company, type, letter case or active flag, which shows
 * whether a register filters correctly. product() and answer() cover two steps that tests repeat:
 * loading the product buffer and closing a message.
 */
#pragma once
// Fixture of the fiscal registers' tests: head office 1 and its branch 2,
// remarks, monthly credit rates, carriers, products with their units,
// conversion factors and entry documents.
#include <string>

#include "data/tables/all.h"
#include "registers/common/frame.h"
#include "tests/registers/support.h"

namespace fiscaltest {

class Fixture : public regtest::Fixture {
protected:
    static void SetUpTestSuite() {
        // SetUp also fills dulvan.entradet, which has no entry of its own here and must exist by
        // then.
        makeDatabase({{"dulvan01.sql", "dulvan.tabobsfiscal"},
                      {"dulvan01.sql", "dulvan.empresa"},
                      {"dulvan01.sql", "dulvan.aliqicmsaprov"},
                      {"dulvan01.sql", "dulvan.fatconversao"},
                      {"dulvan01.sql", "dulvan.unidade"},
                      {"dulvan01.sql", "dulvan.produto"},
                      {"dulvan01.sql", "dulvan.entradas"},
                      {"tov0001.sql", "tov.transp"},
                      {"dulvanfn01.sql", "dulvan.log"}});
    }
    void SetUp() override {
        regtest::Fixture::SetUp();
        // Without a connection nothing below can run, and the return in the base SetUp does not
        // end this function.
        if (IsSkipped() || !db_) return;
        glo::id_empresa = 1;
        glo::id_empmatriz = 1;
        // Names the same table that the statement below empties and fills with carriers.
        diret.rec.transp = "tov.transp";
        db_->exec(
            "TRUNCATE dulvan.tabobsfiscal, dulvan.empresa, dulvan.aliqicmsaprov, dulvan.fatconversao, "
            "dulvan.unidade, dulvan.produto, dulvan.entradas, dulvan.entradet, tov.transp, dulvan.log "
            "RESTART IDENTITY; "
            "INSERT INTO dulvan.empresa (id_empresa, nome, razao_social, id_matriz) VALUES "
            "(1, 'Matriz Lista', 'Matriz Ltda', 1), (2, 'Filial Sul', 'Filial Ltda', 1), (7, 'Sem Matriz', 'S', NULL); "
            "INSERT INTO dulvan.tabobsfiscal (id_empresa, tipo, codigo, apelido, interesse, descricao, descr_resumida) "
            "VALUES (1, 'I', 1, 'PADRAO', 'F', 'Texto padrão', 'Padrão'), "
            "(1, 'I', 2, NULL, 'C', 'Sem apelido', 'Sem apelido'), "
            "(1, 'I', 5, 'D''Ávila', 'C', 'Do Ávila', 'Ávila'), "
            "(1, 'X', 9, 'OUTRO', 'F', 'Outro tipo', 'Outro tipo'), "
            "(2, 'I', 3, 'FILIAL', 'F', 'Da filial', 'Filial'); "
            "INSERT INTO dulvan.aliqicmsaprov (id_empresa, mesano, aliq_icms) VALUES "
            "(1, '2026-07-01', 2.56), (2, '2026-07-01', 3.10); "
            "INSERT INTO tov.transp (tipo, nome, cgcpf, ie, placa, ativo) VALUES "
            "(1, 'Frota Própria', '11.222.333/0001-81', '123', NULL, 1), "
            "(3, 'Rápido Sul', '45.723.174/0001-10', '456', NULL, 1), "
            "(4, 'João Carreteiro', '111.444.777-35', NULL, 'ABC1234', 1), "
            "(3, 'Antiga Transportes', '11.222.333/0001-81', '789', 'OLD0001', 0); "
            "INSERT INTO dulvan.unidade (id_empresa, unidade, descricao) VALUES "
            "(1, 'CX', 'Caixa'), (1, 'PC', 'Peça'), (1, 'UN', 'Unidade'), (1, 'DZ', 'Dúzia'), (1, 'un', 'Unidade minúscula'), "
            "(2, 'FD', 'Fardo'); "
            "INSERT INTO dulvan.produto (id_produto, id_empresa, id_erp, codigo, descricao, unidade, cod_barra) VALUES "
            "(10, 1, 100, '100', 'Caneta', 'UN', '7891234567895'), "
            "(11, 1, 101, '101', 'Papel', 'UN', NULL), "
            "(12, 1, 102, '102', 'Clips', 'UN', '7890000000001'), "
            "(13, 1, 103, '103', 'Borracha', 'UN', '7891111111113'), "
            "(20, 2, 100, '100', 'Caneta filial', 'UN', NULL); "
            "INSERT INTO dulvan.fatconversao (id_empresa, id_produto, unid_conv, fator, cod_barra, arred_conv) "
            "VALUES (1, 10, 'CX', 12, NULL, 0), (1, 10, 'PC', 1, NULL, 0); "
            "INSERT INTO dulvan.fatconversao (id_empresa, id_produto, unid_conv, fator) "
            "SELECT 1, 12, 'U' || g, g FROM generate_series(1, 9) g; "
            "INSERT INTO dulvan.entradas (id_entrada, numero, id_empresa) VALUES (1, 5501, 1), (2, 7702, 2); "
            "INSERT INTO dulvan.entradet (id_entrada, produ, und) VALUES (1, 100, 'CX'), (2, 100, 'PC')");
        registers::forgetLastSaved();
    }
    // Loads product `id` into the thread's product buffer, as the product form leaves it.
    static void product(rt::Long id) {
        // The buffer is cleared first so that no field of an earlier product remains. The result
        // of the read is not checked, so id must be one inserted by SetUp: 10 to 13, or 20.
        sisprod.clear();
        sisprod.open();
        sisprod.rec.id_produto = id;
        sisprod.get(sisprod.decl().primaryKey()->name);
        sisprod.close();
    }
    // The message box's text, answered with `button`; "" when none is shown.
    static std::string answer(rt::ui::headless::Driver& d, int button) {
        if (!d.hasMessage()) return {};
        // The text is copied before the answer, because answering lets the procedure go on and the
        // message may then be gone.
        std::string t = d.message().text;
        d.answer(button);
        return t;
    }
};

}  // namespace fiscaltest
