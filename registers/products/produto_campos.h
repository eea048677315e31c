#pragma once
// The product form's state while it runs, its display step and the rules of
// its fields (registers/products/produto.cpp declares the form).
#include <string>
#include <vector>

#include "registers/common/frame.h"
#include "registers/products/save.h"

namespace products::form {

struct Screen {
    registers::Form* form = nullptr;
    AccountCodes accounts;
    rt::Long heldId = 0;            // the number the record had when loaded or reserved
    bool duplicate = false;
    // Shown beside the codes.
    std::string local, grupo, subgrupo, marca, st, ipi, ccusto, natureza, uen, dnf, dnfUnit;
    rt::Long stId = 0;              // the tax rule's id (its per-state rows)
    std::string stState;            // its issuing state
    std::vector<std::string> units; // the row company's, read on opening and on each focus gain
    std::string descrEntered;       // the description as it was when its field was entered
    std::string companyState;
    bool ipiTaxpayer = false;
    // Controls the display step and the rules reach.
    registers::Field first, code, tipo, ncm, cest, ccustoField, qtdVolume, own, st_;
    rt::ui::Control fornecedorTab, tributacaoTab, fator, volume, gross, net, pesoMin, pesoMax, dnfList, dnfFactor,
        services, activity, qtdVolumePrompt, description, unit, term;
    std::vector<rt::ui::Control> tabStarts;   // a control of each tab, for the hop from Ok
    registers::InnerList *suppliers = nullptr, *costs = nullptr, *weights = nullptr;
};

// The display step: latest weights, limits, names, tab and field states.
void display(Screen& s);
// The units of the row company read again.
void readUnits(Screen& s);
// The account codes of the row's four account ids.
void readAccountCodes(Screen& s);

// Field rules: false keeps the focus on the field.
bool descriptionAccepted(Screen& s);
bool barcodeAccepted(Screen& s);
bool categoryAccepted(Screen& s);
bool unitAccepted(Screen& s);
bool groupAccepted(Screen& s);
bool subgroupAccepted(Screen& s);
bool brandAccepted(Screen& s);
bool locationAccepted(Screen& s);
bool taxRuleAccepted(Screen& s);
bool businessUnitAccepted(Screen& s);
bool costCentreAccepted(Screen& s);
bool natureAccepted(Screen& s);
bool accountAccepted(Screen& s, rt::Long& code, bool own);
bool ncmAccepted(Screen& s);
bool producerAccepted(Screen& s);
bool cestAccepted(Screen& s);
bool priceAccepted(Screen& s);
bool generoChosen(Screen& s);
bool dnfChosen(Screen& s);

// The save checks, in order; false stops the save (focus on the field).
bool readyToSave(Screen& s);
// When Ok is reached by Enter or Tab: the tab after the one left.
void hopFromOk(Screen& s, int tab);

}  // namespace products::form
