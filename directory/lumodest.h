#pragma once
// The form of one highlighted listing of a subscriber: its name, type,
// colour, municipality, an optional address of its own and the ordered list
// of the phones printed under it (its own, which it orders, and the
// subscriber's listed ones, marked "*"). Called on the subscriber form's
// thread with the `lumodest` buffer, the subscriber in `lumoassi` and the
// request protocol.

void UPDATELUMODEST();
