#pragma once

class Tdbhouse;

// Realistic sample data for trying the client and for benchmarks: customers,
// goods, contracts with their deposits, later receipts, notes and phrases.
namespace DemoData {

struct Counts
{
    int contracts = 0;
    int customers = 0;
    int goods = 0;
    int receipts = 0;
};

// Adds about `contracts` contracts and customers, goods and receipts in
// proportion, in one transaction. The same seed gives the same data. Throws
// DbError on failure (nothing is added then).
Counts fill(Tdbhouse *db, int contracts, unsigned seed = 20240305);

} // namespace DemoData
