#pragma once
// The partner form of a company customer (called from the customer form's
// partners list).
void UpdSOCIOS();
