#pragma once
// Advertising contracts: the form that stores a contract with its subscriber
// links and its prepaid receivable (called by the contract list).
void Updatelumocont();
