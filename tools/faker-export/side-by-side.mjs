// The node half of bench/faker-side-by-side.sh: makes the same values as
// Vantrel with the pinned @faker-js/faker, seeding the generator before every
// value as Vantrel does, and prints values per second of both and their ratio.
//
//   node side-by-side.mjs <bench_faker JSON> <bench_scramblevalues JSON>
//
// Two tables:
//   1. Generator methods: Vantrel's fake-data generator (Platform/Faker) and
//      faker-js's method, each re-seeded before every value, en and ja.
//   2. Generator keys: Vantrel's real per-value path (ScrambleValues::Scramble
//      on a column plan: the old value's key and seed, the fake value and its
//      conversion to the column) and faker-js making the same key's value from
//      a seed, en.
// Vantrel's figures are the medians of the benchmark's repetitions; faker-js's
// are the medians of five timed runs after a warm-up, each run long enough
// (about 0.2 s) to be measured well.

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

// What each generator key asks of the generator (as Vantrel's value makers
// do), with the column types of the benchmark: now is 2026-05-01 12:00.
const now = new Date('2026-05-01T12:00:00Z');
const yearsBefore = (years) => new Date(Date.UTC(now.getUTCFullYear() - years, now.getUTCMonth(), now.getUTCDate(), 12));
const keys = {
  'first-name': (f) => f.person.firstName(),
  'last-name': (f) => f.person.lastName(),
  'full-name': (f) => f.person.fullName(),
  email: (f) => {
    const domain = f.helpers.arrayElement(f.definitions.internet.free_email);
    return `${f.internet.username()}@${domain}`;
  },
  'user-name': (f) => f.internet.username(),
  phone: (f) => f.phone.number(),
  gender: (f) => f.helpers.arrayElement(['Female', 'Male']),
  'birth-date': (f) => f.date.between({ from: yearsBefore(90), to: yearsBefore(18) }),
  'job-title': (f) => f.person.jobTitle(),
  company: (f) => f.company.name(),
  department: (f) => f.commerce.department(),
  product: (f) => f.commerce.productName(),
  amount: (f) => f.finance.amount({ min: 1, max: 1000, dec: 2 }),
  'currency-code': (f) => f.finance.currencyCode(),
  'account-number': (f) => f.finance.accountNumber(8),
  iban: (f) => f.finance.iban(),
  street: (f) => f.location.streetAddress(),
  'street-2': (f) => f.location.secondaryAddress(),
  city: (f) => f.location.city(),
  state: (f) => f.location.state(),
  postcode: (f) => f.location.zipCode(),
  country: (f) => f.location.country(),
  'country-code': (f) => f.location.countryCode('alpha-2'),
  latitude: (f) => f.location.latitude(),
  longitude: (f) => f.location.longitude(),
  url: (f) => {
    const protocol = f.internet.protocol();
    return `${protocol}://${f.internet.domainName()}`;
  },
  domain: (f) => f.internet.domainName(),
  'ip-address': (f) => f.internet.ipv4(),
  password: (f) => f.internet.password({ length: 16, memorable: false, pattern: /\w/, prefix: '' }),
  word: (f) => f.lorem.word(),
  words: (f) => f.lorem.words({ min: 2, max: 4 }),
  sentence: (f) => f.lorem.sentence(),
  paragraph: (f) => f.lorem.paragraph(3),
  text: (f) => f.lorem.paragraph(3),
  colour: (f) => f.color.human(),
  code: (f) => f.helpers.replaceSymbols('???-#####').toUpperCase(),
  integer: (f) => f.number.int({ min: 1, max: 100000 }),
  decimal: (f) => f.number.float({ min: 0, max: 1000 }),
  boolean: (f) => f.datatype.boolean(),
  date: (f) => f.date.between({ from: yearsBefore(5), to: now }),
  'date-time': (f) => f.date.between({ from: yearsBefore(5), to: now }),
  time: (f) => f.number.int({ min: 0, max: 863999999999 }),
  guid: (f) => f.string.uuid(),
  bytes: (f) => Uint8Array.from({ length: 16 }, () => f.number.int(255)),
};

// Keys whose values must come at 5 million a second or more; every key's at 20 times faker-js's.
const simpleKinds = ['first-name', 'last-name', 'city', 'job-title'];
const leastRatio = 20;
const leastSimple = 5e6;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Values a second of make(faker) with a new seed before every value: the
// median of five runs of about 0.2 s each, after a warm-up.
function perSecond(faker, make) {
  let sink = 0;
  let seed = 1;
  const run = (n) => {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) {
      faker.seed(seed++);
      const value = make(faker);
      sink += typeof value === 'string' ? value.length : 1;
    }
    return Number(process.hrtime.bigint() - start) / 1e9;
  };
  run(2000); // warm up
  let n = 1000;
  let seconds = run(n);
  while (seconds < 0.05) {
    n *= 2;
    seconds = run(n);
  }
  n = Math.max(n, Math.round((n * 0.2) / seconds));
  const rates = [];
  for (let r = 0; r < 5; r++) rates.push(n / run(n));
  if (sink < 0) console.log(sink);
  return median(rates);
}

// Medians (or single results) of a Google Benchmark JSON report, by name.
function ours(path) {
  const found = {};
  if (!path) return found;
  // Google Benchmark writes NaN and inf for some aggregates, which JSON lacks.
  const text = fs.readFileSync(path, 'utf8').replace(/:\s*-?(NaN|inf)\b/g, ': null');
  const report = JSON.parse(text);
  for (const b of report.benchmarks ?? []) {
    if (!b.items_per_second) continue;
    if (b.run_type === 'aggregate' && b.aggregate_name !== 'median') continue;
    const name = b.run_type === 'aggregate' ? b.run_name : b.name;
    found[name] = b.items_per_second;
  }
  return found;
}

const fmt = (v) =>
  v === undefined || Number.isNaN(v) ? '-' : v >= 1e6 ? `${(v / 1e6).toFixed(2)}M` : `${(v / 1e3).toFixed(1)}k`;

function table(title, rows, mark) {
  console.log(`\n${title}`);
  console.log(['value'.padEnd(22), 'vantrel/s'.padStart(11), 'faker-js/s'.padStart(11), 'ratio'.padStart(9)].join(' '));
  for (const [name, o, t] of rows) {
    const ratio = o && t ? `${(o / t).toFixed(1)}x` : '-';
    console.log([name.padEnd(22), fmt(o).padStart(11), fmt(t).padStart(11), ratio.padStart(9), mark ? mark(name, o, t) : ''].join(' '));
  }
}

const generator = ours(process.argv[2]);
const values = ours(process.argv[3]);

const methodRows = [];
for (const [locale, faker] of [['en', fakerEN], ['ja', fakerJA]]) {
  for (const [name, make] of Object.entries(methods)) {
    let theirs = NaN;
    try {
      theirs = perSecond(faker, make);
    } catch {
      theirs = NaN; // the method has no data in this locale
    }
    methodRows.push([`${locale}/${name}`, generator[`${locale}/${name}`], theirs]);
  }
}
table('Generator methods: Platform::Faker and faker-js, a new seed before every value', methodRows);

const keyRows = [];
for (const [key, make] of Object.entries(keys)) keyRows.push([`en/${key}`, values[`en/${key}`], perSecond(fakerEN, make)]);
const failures = [];
table(
  'Generator keys: ScrambleValues::Scramble on a column plan (key, seed, value, conversion) and faker-js making the value from a seed',
  keyRows,
  (name, o, t) => {
    const good = o && t && o / t >= leastRatio;
    if (!good) failures.push(`${name} is not ${leastRatio} times faker-js's`);
    return good ? '' : `below ${leastRatio}x`;
  },
);

console.log('');
for (const kind of simpleKinds) {
  const rate = values[`en/${kind}`];
  const good = rate >= leastSimple;
  if (!good) failures.push(`en/${kind} makes fewer than ${fmt(leastSimple)} values a second`);
  console.log(`${`en/${kind}`.padEnd(22)} ${fmt(rate).padStart(11)} values a second ${good ? '(at least 5M)' : '(below 5M)'}`);
}
console.log(failures.length ? `\nNot met: ${failures.join('; ')}` : `\nEvery key at least ${leastRatio}x faker-js; the simple kinds at least 5M a second.`);
process.exitCode = failures.length ? 1 : 0;
