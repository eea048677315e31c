// The database every test database is cloned from: UTF-8, accent-free
// comparison through our to_ascii.
#include <gtest/gtest.h>

#include "tests/support/testdb.h"

TEST(TestDatabase, ClonesTheTemplateWithAccentFreeComparison) {
    LUMO_REQUIRE_DB();
    lumo::test::Database db;
    db.exec("DO $$ BEGIN IF UPPER(TO_ASCII('São José d''Água')) <> 'SAO JOSE D''AGUA' "
            "THEN RAISE EXCEPTION 'to_ascii'; END IF; END $$");
}
