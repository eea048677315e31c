#pragma once
// A small window over an address of the record in the caller's buffer
// (a customer's delivery address, a supplier's pickup address): street,
// neighbourhood, postcode and a municipality shown with its name and state,
// picked from the municipality list when no municipality has the code typed.
// It stores nothing; the caller's form saves the fields with its record.
#include <functional>
#include <string>

#include "runtime/core/numbers.h"
#include "runtime/db/table.h"
#include "runtime/ui/window.h"

namespace registers {

struct Address {
    std::string caption;
    rt::ui::Binding street;
    std::string streetPicture;
    rt::ui::Binding district;
    rt::ui::Binding postcode;
    std::string postcodePicture;
    rt::Long& municipality;
    // Rewrites the postcode as typed (a mask), when the window has to.
    std::function<void()> postcodeAccepted = {};
};

// Opens the window on this thread and returns when "&Fechar" closes it;
// `owner` is the table whose buffer holds the fields (open while it runs).
void addressWindow(rt::db::Table& owner, const Address& a);

}  // namespace registers
