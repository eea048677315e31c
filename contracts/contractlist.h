#pragma once
// The list of advertising contracts: by number, by date or for one customer,
// with the contract form and the cancellation of a contract's billing.
void BROWSELUMOCONT();
