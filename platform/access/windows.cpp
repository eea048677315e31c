// The user-access library's windows: login (and the first supervisor),
// password change, user maintenance with rights, and the logged-in users.
#include <sodium.h>

#include <array>

#include "platform/access/access.h"
#include "platform/access/internal.h"
#include "runtime/db/pager.h"
#include "runtime/db/table.h"
#include "runtime/ui/window.h"

namespace useraccess {

using rt::ui::Icon;
using rt::ui::Window;

namespace {

// Typed passwords are wiped from memory as soon as they were used.
struct Secret {
    // The destructor covers every way out of a window function. Clearing the string alone would
    // leave the characters in its buffer, so the bytes are overwritten first, with a libsodium
    // call that the compiler may not optimise away.
    std::string text;
    ~Secret() { wipe(); }
    void wipe() {
        if (!text.empty()) sodium_memzero(text.data(), text.size());
        text.clear();
    }
};

void warn(const std::string& text) { rt::ui::message(text, "Aviso", Icon::Exclamation); }

// ---- keyed list sources over the library's tables -------------------------
// Reads the visible page through the table layer's keyset pager; positions
// are the values of a unique one-column key.
class KeyedRows : public rt::ui::RowSource {
public:
    using Cells = std::function<std::vector<std::string>(rt::db::Table&)>;
    // The table is held by reference and must outlive the source. keyField has to name the column
    // that key is built on, since its text serves both as a row's position and as the lookup value
    // in fetch.
    KeyedRows(rt::db::Table& t, std::string key, std::string keyField, Cells cells)
        : t_(t), pager_(t), key_(std::move(key)), cells_(std::move(cells)) {
        pager_.setKey(key_);
        keyIndex_ = t_.fieldIndex(keyField);
    }

    // Collects rows next to the position from, or the first or last page when from is empty. A
    // count of zero or less or a table that does not open gives an empty list without a message.
    // The table's record is overwritten on the way, so code sharing the table can't count on its
    // current record afterwards.
    std::vector<rt::ui::Row> fetch(const std::string& from, rt::ui::Direction dir, int count,
                                   bool inclusive) override {
        std::vector<rt::ui::Row> out;
        if (count <= 0 || (!t_.isOpen() && t_.open() != 0)) return out;
        bool forward = dir == rt::ui::Direction::Forward;
        if (from.empty()) {
            if ((forward ? pager_.first(count) : pager_.last(count)) == 0) append(out);
            return out;
        }
        // The row at `from` itself, when asked for and still there.
        std::optional<rt::ui::Row> at;
        // With count 8 and the row still there, it takes one place and the pager is asked for 7
        // more. If it was deleted meanwhile, at stays empty and all 8 places go to its neighbours.
        if (inclusive) {
            t_.clear();
            t_.setFieldText(keyIndex_, from);
            if (t_.get(key_) == 0) at = row();
            if (at) --count;
        }
        rt::db::PageRow edge;
        // The edge is as wide as the table, but filling the key column is enough because the key
        // is unique and has no other column.
        edge.values.resize(static_cast<std::size_t>(t_.fieldCount()));
        edge.values[static_cast<std::size_t>(keyIndex_)] = from;
        if (forward) {
            if (at) out.push_back(*at);
            if (count > 0 && pager_.after(edge, count) == 0) append(out);
        } else {
            if (count > 0 && pager_.before(edge, count) == 0) append(out);
            if (at) out.push_back(*at);
        }
        return out;
    }

private:
    // load has to come before row(), which reads whatever record the table holds at that moment.
    void append(std::vector<rt::ui::Row>& out) {
        for (const auto& r : pager_.rows()) {
            pager_.load(r);
            out.push_back(row());
        }
    }
    rt::ui::Row row() {
        rt::ui::Row r{cells_(t_), t_.fieldText(keyIndex_)};
        return r;
    }

    rt::db::Table& t_;
    rt::db::Pager pager_;
    std::string key_;
    int keyIndex_ = 0;
    Cells cells_;
};

std::string yesNo(bool b) { return b ? "Sim" : "Não"; }

// ---- the first supervisor ----------------------------------------------------

enum class FirstResult { Created, Cancelled, UsersExist };

// op is written only for Created. UsersExist sends the caller on to the ordinary login, and
// Cancelled stays the result when the window ends without a supervisor having been created.
FirstResult firstSupervisor(std::string_view title, std::string_view defaultUser, Operator& op) {
    std::string login(rt::clip(defaultUser).substr(0, 20));
    std::string name;
    Secret pw, confirm;
    Window w(rt::clip(title), 360, 240);
    w.prompt("Nenhum usuário cadastrado.");
    w.prompt("Cadastre o supervisor do sistema, que terá todos os direitos.");
    auto eLogin = w.entry("Usuário:", login, "s20");
    w.entry("Nome:", name, "s60");
    auto ePw = w.entry("Senha:", pw.text, "s64").password();
    auto eConfirm = w.entry("Confirme a senha:", confirm.text, "s64").password();
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    FirstResult result = FirstResult::Cancelled;
    while (auto e = w.next()) {
        if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            std::string error;
            rt::Long id = createFirstSupervisor(login, name, pw.text, confirm.text, &error);
            if (!id) {
                warn(error);
                // The zero id does not say why creation was refused. If there is still no user,
                // the input can be corrected and tried again; otherwise the first user exists by
                // now and this form has no purpose any more.
                if (!anyUser()) {
                    pw.wipe();
                    confirm.wipe();
                    w.display();
                    // The field to correct is found by the wording of the message, so rewording
                    // "nome de acesso" in it would send the cursor to the password instead.
                    w.select(error.find("nome de acesso") != std::string::npos ? eLogin : ePw);
                    continue;
                }
                result = FirstResult::UsersExist;   // another station was quicker
                w.close();
                continue;
            }
            // Creating the user returns only an id; this login with the same typed values yields
            // the Operator, so the password must not be wiped earlier. If the login fails, the
            // supervisor exists all the same and the ordinary login takes over.
            auto r = useraccess::login(login, pw.text);
            if (r.status != LoginResult::Ok) {
                warn(r.message);
                result = FirstResult::UsersExist;
            } else {
                op = r.op;
                result = FirstResult::Created;
            }
            w.close();
        }
    }
    (void)eConfirm;
    return result;
}

// ---- user form ---------------------------------------------------------------

// Insert (id 0) or change of a user; true when saved.
bool userForm(rt::Long id) {
    User u;
    if (id) {
        auto found = userById(id);
        if (!found) {
            warn("Usuário não encontrado.");
            return false;
        }
        u = *found;
    }
    // The check boxes write to these bytes, not to the User, and Ok copies them back before
    // saving.
    rt::Byte supervisor = u.supervisor, active = u.active;
    Secret pw, confirm;
    Window w(id ? "Alterar Usuário" : "Incluir Usuário", 360, 260);
    auto eLogin = w.entry("Usuário:", u.login, "s20");
    if (id) eLogin.readOnly();
    w.entry("Nome:", u.name, "s60");
    w.entry("Grupo:", u.group, "s40");
    w.check("Supervisor", supervisor);
    w.check("Ativo", active);
    // These stay unbound when an existing user is changed: that form has no password entries, and
    // passwordForm does the job instead.
    rt::ui::Entry ePw, eConfirm;
    if (!id) {
        ePw = w.entry("Senha:", pw.text, "s64").password();
        eConfirm = w.entry("Confirme a senha:", confirm.text, "s64").password();
    }
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    bool saved = false;
    while (auto e = w.next()) {
        if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            u.supervisor = supervisor != 0;
            u.active = active != 0;
            std::string error;
            if (!id) {
                // Only a bad password empties both entries. When createUser refuses, everything
                // typed stays, so another field can be corrected without typing the password
                // again.
                if (auto bad = checkNewPassword(pw.text, confirm.text)) {
                    warn(*bad);
                    pw.wipe();
                    confirm.wipe();
                    w.display();
                    w.select(ePw);
                    continue;
                }
                saved = createUser(u, pw.text, &error) != 0;
            } else {
                saved = updateUser(u, &error);
            }
            if (!saved) {
                warn(error);
                continue;
            }
            w.close();
        }
    }
    return saved;
}

// Sets a password without asking for the old one, unlike ds_changepassword; the caller,
// ds_operatorbrowse, has already required an active supervisor. A password that checkNewPassword
// rejects and a refusal by setPassword end the same way: message, both entries emptied, cursor on
// the first.
bool passwordForm(const User& u) {
    Secret pw, confirm;
    std::string login = u.login;
    Window w("Nova Senha", 320, 160);
    w.entry("Usuário:", login, "s20").readOnly();
    auto ePw = w.entry("Nova senha:", pw.text, "s64").password();
    w.entry("Confirme a senha:", confirm.text, "s64").password();
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    bool saved = false;
    while (auto e = w.next()) {
        if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            std::string error;
            if (auto bad = checkNewPassword(pw.text, confirm.text)) {
                error = *bad;
            } else if (setPassword(u.id, pw.text, &error)) {
                saved = true;
                w.close();
                continue;
            }
            warn(error);
            pw.wipe();
            confirm.wipe();
            w.display();
            w.select(ePw);
        }
    }
    return saved;
}

// ---- rights of one user --------------------------------------------------------

void rightsWindow(const User& u) {
    std::array<rt::Byte, RightSlots> bits{};
    Window w("Direitos do Usuário - " + u.login, 520, 420);
    if (u.supervisor) w.prompt("Supervisor: tem todos os direitos de todas as chaves.");
    KeyedRows keys(detail::declaracaoTable(), "", "CHAVE", [](rt::db::Table& t) {
        return std::vector<std::string>{t.fieldText(t.fieldIndex("CHAVE"))};
    });
    auto list = w.list({{"Chave", "", 30}}).source(keys).rows(8);
    // The key's rights, four to a row; only the declared ones are shown.
    auto rights = w.group("Direitos");
    std::array<rt::ui::Check, RightSlots> checks;
    // Each slot gets its check box once, hidden; show later only renames, hides and enables it. i
    // % 4 is zero for slots 0, 4, 8 and so on, which start a new row.
    for (int i = 0; i < RightSlots; ++i) {
        auto& c = checks[static_cast<std::size_t>(i)];
        c = rights.check("Direito " + std::to_string(i + 1), bits[static_cast<std::size_t>(i)]);
        if (i % 4) c.beside();
        c.hide();
    }
    auto save = w.button("&Gravar");
    auto close = w.button("&Fechar");
    std::string key;
    // Brings key, bits and the boxes in line with the selected row. names is indexed for every
    // slot, so declaredNames has to return at least RightSlots elements; without a key, that many
    // empty names hide all the boxes.
    auto show = [&] {
        const rt::ui::Row* r = list.current();
        key = r ? r->cells[0] : std::string();
        auto names = key.empty() ? std::vector<std::string>(RightSlots) : declaredNames(key);
        rt::Long mask = key.empty() ? 0 : storedRights(u.id, key);
        for (int i = 0; i < RightSlots; ++i) {
            auto& c = checks[static_cast<std::size_t>(i)];
            const auto& n = names[static_cast<std::size_t>(i)];
            // Bit i of the mask belongs to slot i: a mask of 5 ticks the first and third boxes.
            // The cast keeps the sign out of the shift.
            bits[static_cast<std::size_t>(i)] = (static_cast<std::uint32_t>(mask) >> i) & 1u;
            c.text(n.empty() ? "Direito " + std::to_string(i + 1) : n);
            c.hide(n.empty());
            c.enable(!u.supervisor);
        }
        save.enable(!key.empty() && !u.supervisor);
        w.display();
    };
    w.open();
    while (auto e = w.next()) {
        if (e.open() || e.newSelection(list)) {
            show();
        } else if (e.pressed(save)) {
            std::uint32_t mask = 0;
            // Hidden slots go in too. bits still holds what show read for them, so saving keeps
            // stored rights whose slots have no declared name.
            for (int i = 0; i < RightSlots; ++i)
                if (bits[static_cast<std::size_t>(i)]) mask |= 1u << i;
            std::string error;
            if (!setRights(u.id, key, static_cast<rt::Long>(mask), &error)) warn(error);
        } else if (e.pressed(close)) {
            w.close();
        }
    }
}

}  // namespace

// ------------------------------------------------------------------ login --

Operator ds_LoginText(std::string_view title, std::string_view text, std::string_view defaultUser) {
    std::string storeMessage;
    if (!detail::storeReady(&storeMessage)) {
        rt::ui::message(storeMessage, "Erro", Icon::Stop);
        return {};
    }
    if (!anyUser()) {
        Operator op;
        switch (firstSupervisor(title, defaultUser, op)) {
        case FirstResult::Created: return op;
        case FirstResult::Cancelled: return {};
        case FirstResult::UsersExist: break;   // log in as usual
        }
    }
    std::string login(rt::clip(defaultUser).substr(0, 20));
    Secret pw;
    Window w(rt::clip(title), 320, 160);
    if (!rt::clip(text).empty()) w.prompt(rt::clip(text));
    auto eLogin = w.entry("Usuário:", login, "s20");
    auto ePw = w.entry("Senha:", pw.text, "s64").password();
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    Operator op;
    while (auto e = w.next()) {
        if (e.open()) {
            w.select(login.empty() ? eLogin : ePw);
        } else if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            auto r = useraccess::login(login, pw.text);
            // Wiped before the result is looked at, so the password is gone while a message box is
            // waiting. The login text stays for the next attempt, and display() then shows the
            // emptied entry.
            pw.wipe();
            if (r.status == LoginResult::Ok) {
                op = r.op;
                w.close();
                continue;
            }
            rt::ui::message(r.message, r.status == LoginResult::Failed ? "Erro" : "Aviso",
                            r.status == LoginResult::Failed ? Icon::Stop : Icon::Exclamation);
            w.display();
            w.select(ePw);
        }
    }
    return op;
}

// ---------------------------------------------------------- password change --

void ds_changepassword(Operator op) {
    auto u = userOf(op);
    if (!u) {
        warn("Nenhum usuário conectado.");
        return;
    }
    Secret current, pw, confirm;
    std::string login = u->login;
    Window w("Trocar Senha", 320, 180);
    w.entry("Usuário:", login, "s20").readOnly();
    auto eCurrent = w.entry("Senha atual:", current.text, "s64").password();
    auto ePw = w.entry("Nova senha:", pw.text, "s64").password();
    w.entry("Confirme a nova senha:", confirm.text, "s64").password();
    auto ok = w.button("&Ok").isDefault();
    auto cancel = w.button("&Cancelar");
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(cancel)) {
            w.close();
        } else if (e.pressed(ok)) {
            std::string error;
            bool done = changePassword(u->id, current.text, pw.text, confirm.text, &error);
            // The cursor's target depends on this exact text, which has to match the message from
            // changePassword letter by letter.
            bool currentWrong = !done && error == "A senha atual não confere.";
            current.wipe();
            pw.wipe();
            confirm.wipe();
            if (done) {
                rt::ui::message("Senha alterada.", "Aviso", Icon::Information);
                w.close();
                continue;
            }
            warn(error);
            w.display();
            w.select(currentWrong ? eCurrent : ePw);
        }
    }
}

// ---------------------------------------------------------- user maintenance --

void ds_operatorbrowse(Operator op) {
    auto me = userOf(op);
    if (!me || !me->supervisor || !me->active) {
        ds_AccessMessage("AccessRestricted");
        return;
    }
    // The first cell must stay LOGIN, because current() below reads it to find the user. A user
    // who is no supervisor gets an empty cell there, while ATIVO is spelled out both ways.
    auto cells = [](rt::db::Table& t) {
        auto f = [&](const char* n) { return t.fieldText(t.fieldIndex(n)); };
        return std::vector<std::string>{f("LOGIN"), f("NOME"), f("GRUPO"), f("SUPERVISOR") == "1" ? "Sim" : "",
                                        yesNo(f("ATIVO") == "1")};
    };
    // Rows are positioned by LOGIN_CHAVE but show LOGIN. The source is declared before the window
    // so that it outlives the list reading from it.
    KeyedRows users(detail::usuarioTable(), "KEYLOGIN", "LOGIN_CHAVE", cells);
    Window w("Manutenção de Usuários", 560, 360);
    auto list = w.list({{"Usuário", "", 20}, {"Nome", "", 30}, {"Grupo", "", 20}, {"Supervisor", "", 10},
                        {"Ativo", "", 6}})
                    .source(users)
                    .rows(12);
    auto add = w.button("&Incluir");
    auto change = w.button("&Alterar").isDefault();
    auto remove = w.button("E&xcluir");
    auto password = w.button("&Senha");
    auto rights = w.button("&Direitos");
    auto close = w.button("&Fechar");
    // Looks the user up anew instead of taking the values from the list, so the forms start from
    // what findUser returns now. With no selection or no such user the buttons do nothing.
    auto current = [&]() -> std::optional<User> {
        const rt::ui::Row* r = list.current();
        if (!r) return std::nullopt;
        return findUser(r->cells[0]);
    };
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(close)) {
            w.close();
        } else if (e.pressed(add)) {
            if (userForm(0)) list.refresh();
        } else if (e.pressed(change)) {
            if (auto u = current(); u && userForm(u->id)) list.refresh();
        } else if (e.pressed(remove)) {
            auto u = current();
            if (!u) continue;
            if (u->id == me->id) {
                warn("Você não pode excluir o próprio usuário.");
                continue;
            }
            if (rt::ui::message("Excluir o usuário " + u->login + "?", "Confirme", Icon::Question,
                                rt::ui::Yes | rt::ui::No, rt::ui::No) != rt::ui::Yes)
                continue;
            std::string error;
            if (!deleteUser(u->id, &error))
                warn(error);
            else
                list.refresh();
        } else if (e.pressed(password)) {
            // Neither passwords nor rights appear in the list, so these two actions don't refresh
            // it.
            if (auto u = current()) passwordForm(*u);
        } else if (e.pressed(rights)) {
            if (auto u = current()) rightsWindow(*u);
        }
    }
}

// ------------------------------------------------------------ logged-in users --

void ds_CurrentlyLoggedIn(rt::Long, rt::Long) {
    rt::ui::VectorSource rows;
    auto load = [&] {
        std::vector<rt::ui::Row> r;
        for (const auto& s : loggedIn()) {
            // Both buffers start as empty strings, so a zero date or time shows as a blank cell.
            char date[16] = "", time[8] = "";
            if (s.date)
                std::snprintf(date, sizeof date, "%02d/%02d/%04d", rt::dayOf(s.date), rt::month(s.date),
                              rt::year(s.date));
            if (s.time) {
                // Time counts from 1 at midnight in hundredths of a second, 6000 to the minute:
                // 4320001 gives 720 minutes, shown as 12:00.
                int m = (s.time - 1) / 6000;
                std::snprintf(time, sizeof time, "%02d:%02d", m / 60 % 24, m % 60);
            }
            r.push_back(rt::ui::Row{{s.login, s.station, s.systemUser, date, time}, std::to_string(s.op.number())});
        }
        rows.set(std::move(r));
    };
    load();
    Window w("Usuários no Sistema", 520, 300);
    auto list = w.list({{"Usuário", "", 20}, {"Estação", "", 20}, {"Usuário da estação", "", 20}, {"Data", "", 10},
                        {"Hora", "", 5}})
                    .source(rows)
                    .rows(10);
    auto refresh = w.button("&Atualizar");
    auto close = w.button("&Fechar").isDefault();
    w.open();
    while (auto e = w.next()) {
        if (e.pressed(close)) {
            w.close();
        } else if (e.pressed(refresh)) {
            load();
            list.reset();
        }
    }
}

}  // namespace useraccess
