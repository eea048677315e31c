#pragma once
// Logs a test user in with given rights, for windows that check a rights key.
#include <gtest/gtest.h>

#include <string>

#include "data/globals.h"
#include "platform/access/access.h"

namespace lumo::test {

// Logs in a user holding `mask` on `key` (created on first use) and makes
// its session the one the program's rights checks read.
inline void loginWith(const std::string& key, rt::Long mask, const std::string& login = "joao") {
    if (!useraccess::findUser(login)) {
        useraccess::User u;
        u.login = login;
        u.name = login;
        std::string err;
        ASSERT_NE(useraccess::createUser(u, "senha-" + login, &err), 0) << err;
    }
    auto user = useraccess::findUser(login);
    ASSERT_TRUE(useraccess::setRights(user->id, key, mask));
    auto r = useraccess::login(login, "senha-" + login);
    ASSERT_EQ(r.status, useraccess::LoginResult::Ok) << r.message;
    AppNumQueue.clear();
    AppNumQueue.add({r.op.number()});
}

}  // namespace lumo::test
