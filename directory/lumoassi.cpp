#include "directory/lumoassi.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data/globals.h"
#include "data/sql.h"
#include "data/tables/lumo.h"
#include "directory/consultadestaques.h"
#include "directory/globals.h"
#include "directory/guarded.h"
#include "directory/lumoativ.h"
#include "directory/lumobair.h"
#include "directory/lumodest.h"
#include "directory/lumolog.h"
#include "directory/lumomun.h"
#include "directory/lumotel.h"
#include "directory/phone.h"
#include "directory/registers.h"
#include "directory/text.h"
#include "registers/common/errors.h"
#include "registers/common/frame.h"
#include "registers/common/search.h"
#include "registers/common/transaction.h"
#include "registers/common/workingcopy.h"
#include "runtime/core/text.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/message.h"

using namespace registers;
using rt::ui::Align;

namespace {

constexpr const char* SettingFile = "vrklumo.ini";

long number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
std::string subscriberId() { return std::to_string(lumoassi.rec.id_assinante); }

// ---- the list -------------------------------------------------------------------

// Every directory municipality by name, as drop-down items "name - UF|#id"
// (the text cut to 30 characters).
std::string municipalityItems(std::string& initial) {
    std::string items;
    bool found = false;
    if (QUERYSQL("select id_municipio,nome,estado from lumo.municipios order by nome", &sql) == "1") do {
            std::string text = std::string(sql.rec.c2.clipped()) + " - " + std::string(sql.rec.c3.clipped());
            text = rt::charPrefix(text, 30);
            for (char& c : text)
                if (c == '|') c = '/';
            std::string id(sql.rec.c1.clipped());
            found = found || id == initial;
            if (!items.empty()) items += "|";
            items += text + "|#" + id;
        } while (sql.next() == 0);
    // A remembered municipality that is gone (or no number) is no choice.
    if (!found) initial = "0";
    return items;
}

// The row's phone into the lumotel buffer, read again (cleared when the row
// has none): what the form's delete and a caller of the picker get.
void loadRowPhone(List& l) {
    lumotel.clear();
    lumotel.rec.id_telefone = static_cast<rt::Long>(number(l.joinedText("id_telefone")));
    if (lumotel.rec.id_telefone == 0) return;
    bool opened = lumotel.open() == 0;
    if (lumotel.get() != 0) lumotel.clear();
    if (opened) lumotel.close();
}

}  // namespace

void BROWSELUMOASSI() {
    enum { NameTab = 0, PhoneTab = 1 };
    lumo3::NameSearch search("nome", "s49", true, true);
    std::string remembered = rt::ini::get(SettingFile, "Assinantes", "Município", "0");
    if (std::to_string(number(remembered)) != rt::clip(remembered)) remembered = "0";
    const std::string items = municipalityItems(remembered);
    auto written = std::make_shared<std::string>(remembered);
    std::string phoneNumber;
    List* list = nullptr;

    List l(lumoassi, "BrowseLumoAssi", "Assinantes", 780, 440);
    list = &l;
    l.ini("lumo3.INI").form(UPDATELUMOASSI).onEvent(search.watcher());
    // One row per phone of the subscriber (a subscriber without phones shows
    // once, with blank phone columns); the phone's id tells the rows apart.
    l.source("SELECT a.*, coalesce(t.id_telefone, 0) AS id_telefone, t.ddd, t.telefone FROM lumo.assinantes a"
             " LEFT JOIN ONLY lumo.telefones t ON t.id_assinante = a.id_assinante",
             {"id_telefone"})
        .reads({"ddd", "telefone"});
    // The municipality is the name search's: kept for the station at once,
    // none chosen finds nothing; the phone search runs over every one.
    l.dropFilter("Município:", items, remembered, [written, &list](const std::string& value) -> std::string {
        std::string id = std::to_string(number(value));
        if (id != *written) {
            rt::ini::put(SettingFile, "Assinantes", "Município", id);
            *written = id;
        }
        if (list->currentTab() != NameTab) return {};
        return id == "0" ? std::string("1=0") : "id_municipio=" + id;
    });
    l.column("Id", lumoassi.rec.id_assinante, "n08", Align::Right)
        .column("Nome", lumoassi.rec.nome, "s60", Align::Left, 26)
        .column("Logr", lumoassi.rec.tipologr, "s4", Align::Left, 5)
        .column("Endereço", lumoassi.rec.endereco, "s60", Align::Left, 20)
        .column("Nº", lumoassi.rec.numero, "n05", Align::Right)
        .column("DDD", [](const RowView& r) { return r.joined("ddd"); }, "", Align::Right, 3)
        .column("Telefone", [](const RowView& r) { return lumo3::phoneText(r.joined("telefone")); }, "",
                Align::Left, 20);
    l.tabOrder("Nome", search.order(), lumoassi.rec.nome)
        .filterEntry("Nome:", "s49", search.condition(), search.accepted())
        .walkFilter(search::ContainsWalk, search.anywhere());
    l.tabOrder("Telefone", search.order(), lumoassi.rec.nome)
        .filterEntry("Telefone:", "n3", [&phoneNumber](const std::string& ddd) -> std::string {
            std::string typed(rt::clip(phoneNumber));
            if (typed.empty()) return "1=0";
            return "ddd=" + std::to_string(number(ddd)) + " AND telefone=" + search::literal(typed);
        })
        .moreEntry("", phoneNumber, "s13", "Telefone");
    l.beforeForm([](List& list, rt::Long action) {
        if (action != InsertRecord) loadRowPhone(list);
        return true;
    });
    l.onSelected([](List& list) {
        loadRowPhone(list);
        return true;
    });
    l.action("&Consulta Destaques", "", [&search](List& list) {
        if (list.hasRow()) {
            list.readCurrent(false);
            loadRowPhone(list);
        }
        CONSULTADESTAQUES(search.searched(), static_cast<rt::Long>(number(rt::ini::get(SettingFile, "Assinantes",
                                                                                    "Município", "0"))));
        GlobalResponse = 0;
        list.refresh();
    });
    l.run();
}

// ---- the form -------------------------------------------------------------------

namespace {

// The subscriber's tables while a new one is entered: the phones and
// highlights made for it live in temporary tables of this connection (named
// per run), which inherit the permanent tables' columns and defaults; the
// save moves them over.
struct NewRun {
    std::string phones, highlights;   // "pg_temp.<name>"; empty outside an insert
    std::optional<registers::WorkingCopy> phoneCopy, highlightCopy;
    int phoneUsers = 0, highlightUsers = 0;

    bool make() {
        static std::atomic<long> runs{0};
        std::string n = std::to_string(++runs);
        phoneCopy.emplace("lumo_novos_telefones_" + n, "lumo.telefones");
        highlightCopy.emplace("lumo_novos_destaques_" + n, "lumo.destaques");
        phoneCopy->inheriting();
        highlightCopy->inheriting();
        phones = phoneCopy->name();
        highlights = highlightCopy->name();
        if (sendOwn(phoneCopy->createStatement().c_str()) != 0 ||
            sendOwn(highlightCopy->createStatement().c_str()) != 0) {
            drop();
            return false;
        }
        // Whoever has the tables open on this thread gives them up for the run.
        phoneUsers = lumotel.useCount();
        highlightUsers = lumodest.useCount();
        lumotel.forceClose();
        lumodest.forceClose();
        return true;
    }
    // The rows typed are kept by the program too (a highlight's form writes
    // phones as well), so that a lost connection does not take them.
    void remember() {
        if (phones.empty()) return;
        phoneCopy->remember();
        highlightCopy->remember();
    }
    // Both tables are there, made again with their rows where the
    // connection lost them (said once).
    bool restore() {
        if (phones.empty()) return true;
        if (!phoneCopy->restore(false) || !highlightCopy->restore(false)) return false;
        if (phoneCopy->remade() || highlightCopy->remade()) registers::WorkingCopy::sayRestored();
        return true;
    }
    void drop() {
        if (phones.empty()) return;
        lumotel.forceClose();
        lumodest.forceClose();
        sendOwn(("DROP TABLE IF EXISTS " + phones).c_str());
        sendOwn(("DROP TABLE IF EXISTS " + highlights).c_str());
        for (int i = 0; i < phoneUsers; ++i) lumotel.open();
        for (int i = 0; i < highlightUsers; ++i) lumodest.open();
        phones.clear();
        highlights.clear();
    }
};

// The description of the record as the form opened it, which a contact-log
// entry takes as its own; the name keeps its 60 characters.
std::string description() {
    const auto& r = lumoassi.rec;
    std::string t = "Nome:" + std::string(r.nome.str()) + "Endereço:" + std::string(r.endereco.clipped()) + "\r\n" +
                    "Numero:" + std::to_string(r.numero) + "\r\n" + "Complemento:" +
                    std::string(r.complemento.clipped()) + "\r\n" + "Bairro:" + std::to_string(r.id_bairro) + "\r\n" +
                    "Municipio:" + std::to_string(r.id_municipio) + "\r\n";
    return std::string(rt::charPrefix(t, 511));
}

// A statement of the save: false (the error kept) when the server refused it.
bool send(const std::string& statement) { return sendOwn(statement.c_str()) == 0; }

// The subscriber has a printed highlight, with its name and municipality.
bool printedHighlight() {
    const auto& r = lumoassi.rec;
    return send("INSERT INTO lumo.destaques (id_assinante, nome, tipo, id_municipio, inf_endereco, tipologr, endereco,"
                " numero, destaque_azul) SELECT " + subscriberId() + ", " + TXTSQL(r.nome, 1) + ", 'I', " +
                std::to_string(r.id_municipio) + ", 0, '', '', 0, 0 WHERE NOT EXISTS (SELECT 1 FROM lumo.destaques"
                " WHERE tipo='I' AND id_assinante=" + subscriberId() + ")");
}

// A failed step of the save: the number another station took first, or the
// server's words; the transaction rolls back and the form keeps its rows.
void failWith(Form& form) {
    bool taken = rt::db::fileerrorcode() == "23505";
    saveError();
    if (taken) {
        clearSavedError();
        warning(24, "DDD + Telefone + Ramal");
    } else {
        warning(14);
    }
    form.failSave();
}

// The own phones of the new subscriber that the permanent table already
// holds: each one is told.
bool phonesFree(const NewRun& run) {
    std::vector<std::string> taken;
    if (QUERYSQL("SELECT t.id_telefone FROM " + run.phones + " t WHERE t.id_destaque IS NULL AND EXISTS (SELECT 1 "
                 "FROM ONLY lumo.telefones p WHERE p.id_destaque IS NULL AND p.ddd=t.ddd AND p.telefone=t.telefone "
                 "AND p.ramal=t.ramal)", &sql) == "1")
        do taken.emplace_back(sql.rec.c1.clipped());
        while (sql.next() == 0);
    for (std::size_t i = 0; i < taken.size(); ++i) lumo3::aviso("Telefone/Ramal já cadastrado!");
    return taken.empty();
}

// The phone of the list's row goes; the subscriber (with its highlights and
// their phones) only with its last phone, or when the row had none. One
// transaction: a failure deletes nothing.
rt::Byte removeSubscriber() {
    const std::string id = subscriberId();
    if (lumotel.rec.id_telefone != 0) {
        if (!send("DELETE FROM lumo.telefones WHERE id_telefone=" + std::to_string(lumotel.rec.id_telefone)))
            return 1;
        if (number(QUERYSQL("SELECT count(*) FROM lumo.telefones WHERE id_assinante=" + id)) > 0) return 0;
    }
    if (!send("DELETE FROM lumo.telefones WHERE id_destaque IN (SELECT id_destaque FROM lumo.destaques WHERE "
              "id_assinante=" + id + ")") ||
        !send("DELETE FROM lumo.destaques WHERE id_assinante=" + id))
        return 1;
    return RIDeleteLumoassi();
}

// The record's current values, to be put back (the contact-log demand of an
// insert run borrows the buffer).
struct Kept {
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    explicit Kept(rt::db::Table& t) {
        for (int i = 0; i < t.fieldCount(); ++i) {
            texts.push_back(t.fieldText(i));
            nulls.push_back(t.isNull(i));
        }
    }
    void restore(rt::db::Table& t) const {
        for (int i = 0; i < t.fieldCount(); ++i) {
            t.setFieldText(i, texts[static_cast<std::size_t>(i)]);
            if (nulls[static_cast<std::size_t>(i)]) t.setNull(i);
        }
    }
};

// The contact-log entry that justifies a saved change of `id`.
void demandLog(rt::Long id) {
    Kept kept(lumoassi);
    lumoassi.clear();
    lumoassi.rec.id_assinante = id;
    if (lumoassi.get() == 0) {
        rt::Long request = GlobalRequest, response = GlobalResponse;
        lumolog.clear();
        GlobalRequest = InsertRecord;
        UPDATELUMOLOG();
        GlobalRequest = request;
        GlobalResponse = response;
    }
    kept.restore(lumoassi);
}

// A highlight and copies of its own phones, in this thread's current tables
// (a new subscriber's temporary ones), together; the highlight form opens on
// the copy.
void duplicate(InnerList& l) {
    if (!l.hasRow()) return;
    if (rt::ui::message("Confirma duplica destaque?", "Confirmar?", rt::ui::Icon::Question, rt::ui::Yes | rt::ui::No) !=
        rt::ui::Yes)
        return;
    if (l.readCurrent(false) != 0) return;
    const std::string old = std::to_string(lumodest.rec.id_destaque);
    SaveTransaction tx(lumodest);
    int rc = tx.ok() ? lumodest.add() : rt::db::errorcode();
    if (rc == 0 && !send("INSERT INTO " + lumotel.name() + " (ddd, telefone, tipo, ramal, listar, conferido, "
                         "id_destaque, descricao) SELECT ddd, telefone, tipo, ramal, listar, conferido, " +
                         std::to_string(lumodest.rec.id_destaque) + ", descricao FROM lumo.telefones WHERE "
                         "id_destaque=" + old))
        rc = rt::db::errorcode();
    if (rc == 0) rc = tx.commit();
    if (rc != 0) {
        SavedError e = lastError();
        tx.rollback();
        rt::ui::message(e.fileText.empty() ? e.text : e.fileText, "Erro (" + std::to_string(e.code) + ")/lumodest",
                        rt::ui::Icon::Exclamation, rt::ui::Ok);
        l.refresh();
        return;
    }
    l.locateRecord();
    l.callForm(ChangeRecord);
}

void showNames() {
    auto show = [](rt::db::Table& t, auto& idField, rt::Long id) {
        t.clear();
        idField = id;
        if (id == 0 || t.get() != 0) t.clear();
    };
    show(lumomun, lumomun.rec.id_municipio, lumoassi.rec.id_municipio);
    show(lumobair, lumobair.rec.id_bairro, lumoassi.rec.id_bairro);
    show(lumoativ, lumoativ.rec.id_atividade, lumoassi.rec.id_atividade);
}

}  // namespace

void UPDATELUMOASSI() {
    NewRun run;
    if (GlobalRequest == InsertRecord && !run.make()) {
        saveError();
        warning(14);
        rt::ui::message("Não foi possível preparar a inclusão de assinantes.", "Erro", rt::ui::Icon::Stop, rt::ui::Ok);
        GlobalRequest = 0;
        GlobalResponse = RequestCancelled;
        return;
    }
    bool demand = false;        // the save to come asks for a contact-log entry
    rt::Long pendingLog = 0;    // a saved subscriber whose entry is due
    constexpr int Saved = 0x4C41;   // an insert run's save has ended

    Form f(lumoassi, "Updatelumoassi", "Assinante", 740, 600);
    f.ini("lumo3.INI")
        .titles("Novo", "Editar", "View Record")
        .historyKey(rt::ui::Key::Ctrl | rt::ui::Key::Apostrophe)
        .buttons("&Ok", "&Cancela")
        .confirmCancel(false)
        .okRunsChecks()
        .oneTransaction()
        .conflictFlag(1)
        .routines(RIUpdateLumoassi, removeSubscriber, RIUpdateLumoassiBegin)
        .serial("lumo.assinantes_id_assinante_seq", lumoassi.rec.id_assinante)
        .insertMode(InsertMode::StayOpen)
        .unique("PK_LUMOASSI", "ID Assinante (PK)")
        .prime([](Form&) {
            auto& r = lumoassi.rec;
            r.cliente_web = "N";
            r.cliente_lista = "N";
            r.site = "N";
            r.id_assinante = -1;
        });

    // Its rows packed (the name beside the kind, the neighbourhood beside the
    // complement), so that the tab fits the frame with its phone list.
    f.tab("Assinante").handle().packed();
    // Only the municipality is looked up again by Ok; the other checks are
    // the typist's, as each field is accepted.
    Field pessoa = f.dropList("Pessoa:", lumoassi.rec.pessoa, " Física|#F| Judídica|#J").tip("Pessoa").notOnOk();
    f.entry("", lumoassi.rec.id_assinante, "n08").readOnly().control().beside();
    f.entry("Nome:", lumoassi.rec.nome, "s60").beside();
    Field logr = f.dropCombo("Endereço:", lumoassi.rec.tipologr).tip("Tipo Logradouro").notOnOk();
    logr.choicesFrom("select abrev from lumo.tipologr order by abrev");
    f.entry("", lumoassi.rec.endereco, "s60").control().beside();
    f.note("Número:");
    f.entry("", lumoassi.rec.numero, "n05b").tip("Número").control().beside();
    f.entry("Complemento:", lumoassi.rec.complemento, "s20");
    Field bairro = f.entry("Bairro:", lumoassi.rec.id_bairro, "n06");
    bairro.beside().notOnOk();
    f.entry("", lumobair.rec.nome, "s30").readOnly().control().beside();
    Field municipio = f.entry("Município:", lumoassi.rec.id_municipio, "n06");
    f.entry("", lumomun.rec.nome, "s40").readOnly().control().beside();
    f.entry("", lumomun.rec.estado, "s2").readOnly().control().beside();
    Field atividade = f.entry("Atividade:", lumoassi.rec.id_atividade, "n06");
    atividade.notOnOk();
    f.entry("", lumoativ.rec.descricao, "s60").readOnly().control().beside();
    // The two flags beside the activity they govern: the tab holds the phones too.
    Field lista = f.check("Cliente Lista", lumoassi.rec.cliente_lista, "S", "N");
    lista.notOnOk().control().beside();
    Field web = f.check("Cliente WEB", lumoassi.rec.cliente_web, "S", "N");
    web.notOnOk().control().beside();

    InnerList* logs = nullptr;
    const int telefone = fieldIndexOf(lumotel, &lumotel.rec.telefone);
    InnerList& phones = f.innerList(lumotel, "Telefones:")
        .link(lumotel.rec.id_assinante, lumoassi.rec.id_assinante)
        .order("KEY_ID_ASSINANTE")
        .column("Descrição", lumotel.rec.descricao, "s20")
        .column("DDD", lumotel.rec.ddd, "n4")
        .column("Telefone", [telefone](const RowView& r) { return lumo3::phoneText(r.textAt(telefone)); }, "",
                Align::Left, 20)
        .column("Tipo", lumotel.rec.tipo, "s1", Align::Left, 4)
        .column("Ramal", lumotel.rec.ramal, "n4b")
        .column("Listar", lumotel.rec.listar, "s1", Align::Left, 5)
        .rows(4)
        .form([&run] {
            UPDATELUMOTEL();
            run.remember();
        })
        .ensureCopy([&run] { return run.restore(); });
    // Entries belong to a stored subscriber: off while one is entered. On
    // the row of the phones' buttons, which leaves the phones their rows.
    rt::ui::PushButton plusLog;
    phones.formButton("+ Log", [&logs](Form&) {
        if (lumoassi.rec.id_assinante > 0 && logs) logs->callForm(InsertRecord);
    }, &plusLog);
    if (!run.phones.empty()) phones.temporaryName([&run] { return run.phones; });


    f.tab("General (cont.)");
    f.entry("CNPJ/CPF:", lumoassi.rec.cnpj_cpf, "s18");
    f.entry("Texto WEB:", lumoassi.rec.texto_web, "s100");
    f.check("Cliente tem Site", lumoassi.rec.site, "S", "N");
    f.entry("URL Site:", lumoassi.rec.url_site, "s40");
    f.entry("e-mail:", lumoassi.rec.email, "s40");

    f.tab("Destaques");
    const int azul = fieldIndexOf(lumodest, &lumodest.rec.destaque_azul),
              destMun = fieldIndexOf(lumodest, &lumodest.rec.id_municipio);
    InnerList& highlights = f.innerList(lumodest)
        .link(lumodest.rec.id_assinante, lumoassi.rec.id_assinante)
        .column("Nome para Destaque", lumodest.rec.nome, "s60", Align::Left, 40)
        .column("(*)", [azul](const RowView& r) { return number(r.textAt(azul)) != 0 ? "em azul" : ""; }, "s7")
        .column("Município do Destaque", [destMun](const RowView& r) {
            return QUERYSQL("select nome from lumo.municipios where id_municipio=" +
                            std::to_string(number(r.textAt(destMun))));
        }, "s40", Align::Left, 25)
        .form([&run] {
            UPDATELUMODEST();
            run.remember();
        })
        .ensureCopy([&run] { return run.restore(); })
        .action("&Duplicar", "", [&run](InnerList& l) {
            if (!run.restore()) return;
            duplicate(l);
            run.remember();
        })
        .popupItems("&Novo|&Editar|E&xcluir");
    if (!run.highlights.empty()) highlights.temporaryName([&run] { return run.highlights; });

    rt::ui::Container logTab = f.tab("Log");
    const int logData = fieldIndexOf(lumolog, &lumolog.rec.descricao);
    logs = &f.innerList(lumolog)
        .link(lumolog.rec.id_lumoassi, lumoassi.rec.id_assinante)
        .column("Data", lumolog.rec.data, "d06b")
        .column("Hora", lumolog.rec.hora, "t01b")
        .column("Usuário", lumolog.rec.usuario, "s12")
        .column("Solicitante", lumolog.rec.solicitante, "s30")
        .column("Descrição", [logData](const RowView& r) { return std::string(rt::charPrefix(r.textAt(logData), 255)); },
                "s255", Align::Left, 30)
        .form(UPDATELUMOLOG, false, true, true, true)
        .caption(Action::View, "Con&sulta")
        // Entries are added by "+ Log" on the first tab, also from here.
        .popupItems("+ Log|&Editar|E&xcluir|-|Con&sulta")
        .insertKey("+ Log");

    // The activity belongs to companies and web customers only; the names
    // beside the ids follow them.
    auto refresh = [atividade](Form& form) {
        bool activity = lumoassi.rec.pessoa == "J" || lumoassi.rec.cliente_web == "S";
        atividade.control().enable(activity && form.action() != ViewRecord);
        if (!activity) {
            lumoassi.rec.id_atividade = 0;
            lumoassi.setNull(fieldIndexOf(lumoassi, &lumoassi.rec.id_atividade));
        }
        showNames();
        form.display();
    };
    pessoa.check([refresh](Form& form) {
        if (lumoassi.rec.pessoa.blank()) return false;
        refresh(form);
        return true;
    });
    for (Field* x : {&lista, &web})
        x->check([refresh](Form& form) {
            refresh(form);
            return true;
        });
    logr.check([](Form&) {
        if (lumoassi.rec.tipologr.blank()) return true;
        if (QUERYSQL("select count(*) from lumo.tipologr where abrev=" + TXTSQL(lumoassi.rec.tipologr)) != "0")
            return true;
        lumo3::aviso("Tipo de logradouro inválido!");
        return false;
    });
    // The municipality chosen is the neighbourhood picker's that follows.
    municipio.lookup(lumomun, lumomun.rec.id_municipio, BROWSELUMOMUN).check([refresh](Form& form) {
        rt::ini::put(SettingFile, "Bairros", "Município", std::to_string(lumoassi.rec.id_municipio));
        refresh(form);
        return true;
    });
    bairro.lookup(lumobair, lumobair.rec.id_bairro, BROWSELUMOBAIR).check([refresh](Form& form) {
        refresh(form);
        return true;
    });
    atividade.lookup(lumoativ, lumoativ.rec.id_atividade, BROWSELUMOATIV).check([refresh](Form& form) {
        refresh(form);
        return true;
    });

    // The phones and highlights typed outlive a lost connection: their
    // copies are made again before anything else of Ok reads them.
    f.beforeConfirm([&](Form& form) {
        if (form.inserting()) run.restore();
    });
    // A new subscriber's phones must be free; a save of a changed record (or
    // of phones changed meanwhile) asks for a contact-log entry once written.
    f.saveCheck([&](Form& form) {
        if (form.inserting() && !phonesFree(run)) return false;
        demand = form.changed() || glo::alterou_telefone == 1;
        return true;
    });
    auto afterSave = [&](Form& form) {
        if (form.inserting()) {
            const std::string id = subscriberId();
            for (const std::string& st :
                 {"UPDATE " + run.highlights + " SET id_assinante=" + id,
                  "INSERT INTO lumo.destaques SELECT * FROM " + run.highlights, "DELETE FROM " + run.highlights,
                  "UPDATE " + run.phones + " SET id_assinante=" + id + " WHERE id_destaque IS NULL",
                  "INSERT INTO lumo.telefones SELECT * FROM " + run.phones, "DELETE FROM " + run.phones})
                if (!send(st)) return failWith(form);
        }
        if (!printedHighlight()) return failWith(form);
        if (demand) pendingLog = lumoassi.rec.id_assinante;
        if (form.inserting()) form.window().post(Saved);
    };
    f.afterInsert(afterSave);
    f.afterChange(afterSave);

    f.onEvent([&](Form& form, const rt::ui::Event& e) {
        if (e.posted(Saved)) {
            // The fresh subscriber's (empty) lists; only a subscriber the
            // save really wrote gets its contact-log entry.
            for (InnerList* l : {&phones, &highlights, logs}) l->refresh();
            run.remember();   // the copies were emptied into the stored rows
            rt::Long id = pendingLog;
            pendingLog = 0;
            if (id > 0 && QUERYSQL("SELECT count(*) FROM lumo.assinantes WHERE id_assinante=" + std::to_string(id)) == "1")
                demandLog(id);
            return true;
        }
        if (!e.open()) return false;
        glo::alterou_telefone = 0;
        glo::alteracao = description();
        if (form.inserting()) {
            logTab.handle().disable();
            plusLog.disable();
        }
        refresh(form);
        return true;
    });

    bool opened[] = {lumomun.open() == 0, lumobair.open() == 0, lumoativ.open() == 0, lumolog.open() == 0};
    f.run();
    const rt::Long response = GlobalResponse;
    if (opened[0]) lumomun.close();
    if (opened[1]) lumobair.close();
    if (opened[2]) lumoativ.close();
    if (opened[3]) lumolog.close();
    run.drop();
    // A change written: its contact-log entry.
    if (response == RequestCompleted && pendingLog > 0 && !f.inserting()) demandLog(pendingLog);
    GlobalResponse = response;
}
