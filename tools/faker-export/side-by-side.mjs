// Generates the same kinds of values as Vantrel's fake-data generator with the
// pinned @faker-js/faker, re-seeding before every value as Vantrel does, and
// prints values per second of both and their ratio.
//
//   node side-by-side.mjs <bench_faker JSON output>
//
// bench/faker-side-by-side.sh runs the C++ benchmark and then this script.

import { fakerEN, fakerJA } from '@faker-js/faker';
import fs from 'node:fs';

const methods = {
  FirstName: (f) => f.person.firstName(),
  LastName: (f) => f.person.lastName(),
  FullName: (f) => f.person.fullName(),
  FreeEmailDomain: (f) => f.helpers.arrayElement(f.definitions.internet.free_email),
  UserName: (f) => f.internet.username(),
  PhoneNumber: (f) => f.phone.number(),
  JobTitle: (f) => f.person.jobTitle(),
  CompanyName: (f) => f.company.name(),
  Department: (f) => f.commerce.department(),
  ProductName: (f) => f.commerce.productName(),
  CurrencyCode: (f) => f.finance.currencyCode(),
  AccountNumber: (f) => f.finance.accountNumber(8),
  Iban: (f) => f.finance.iban(),
  StreetAddress: (f) => f.location.streetAddress(),
  SecondaryAddress: (f) => f.location.secondaryAddress(),
  City: (f) => f.location.city(),
  State: (f) => f.location.state(),
  ZipCode: (f) => f.location.zipCode(),
  Country: (f) => f.location.country(),
  CountryCode2: (f) => f.location.countryCode('alpha-2'),
  CountryCode3: (f) => f.location.countryCode('alpha-3'),
  Latitude: (f) => String(f.location.latitude()),
  Longitude: (f) => String(f.location.longitude()),
  Protocol: (f) => f.internet.protocol(),
  DomainName: (f) => f.internet.domainName(),
  Ipv4: (f) => f.internet.ipv4(),
  Password: (f) => f.internet.password({ length: 12, memorable: false, pattern: /\w/, prefix: '' }),
  Word: (f) => f.lorem.word(),
  Sentence: (f) => f.lorem.sentence(),
  Paragraph: (f) => f.lorem.paragraph(3),
  ColorName: (f) => f.color.human(),
};

function perSecond(faker, make) {
  let sink = 0;
  const run = (n) => {
    const start = process.hrtime.bigint();
    for (let i = 1; i <= n; i++) {
      faker.seed(i);
      sink += make(faker).length;
    }
    return Number(process.hrtime.bigint() - start) / 1e9;
  };
  run(2000);  // warm up
  let n = 5000;
  let seconds = run(n);
  while (seconds < 0.2 && n < 5e6) {
    n *= 4;
    seconds = run(n);
  }
  if (sink < 0) console.log(sink);
  return n / seconds;
}

const ours = {};
if (process.argv[2]) {
  const report = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
  for (const b of report.benchmarks ?? [])
    if (b.items_per_second) ours[b.name] = b.items_per_second;
}

const rows = [];
for (const [locale, faker] of [['en', fakerEN], ['ja', fakerJA]]) {
  for (const [name, make] of Object.entries(methods)) {
    let theirs = NaN;
    try {
      theirs = perSecond(faker, make);
    } catch (e) {
      theirs = NaN;  // the method has no data in this locale
    }
    rows.push([`${locale}/${name}`, ours[`${locale}/${name}`], theirs]);
  }
}

const fmt = (v) => (v === undefined || Number.isNaN(v) ? '-' : v >= 1e6 ? `${(v / 1e6).toFixed(2)}M` : `${(v / 1e3).toFixed(1)}k`);
console.log(['value'.padEnd(22), 'vantrel/s'.padStart(11), 'faker-js/s'.padStart(11), 'ratio'.padStart(8)].join(' '));
for (const [name, o, t] of rows) {
  const ratio = o && t ? (o / t).toFixed(1) + 'x' : '-';
  console.log([name.padEnd(22), fmt(o).padStart(11), fmt(t).padStart(11), ratio.padStart(8)].join(' '));
}
