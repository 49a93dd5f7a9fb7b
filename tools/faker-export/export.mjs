// Exports the locale data that Vantrel's fake-data generator (Platform/Faker)
// reads, from the pinned @faker-js/faker package, into one compact JSON file
// per offered locale plus base.json, and copies the package's licence beside
// them.
//
//   node export.mjs <output folder>
//
// Only data are taken from the package: lists of names, words and formats.
// The IBAN country formats live in the package's code rather than in its
// locale data; they are read from the object literal that holds them.
// The output is byte-for-byte the same for the same package version.

import { allLocales } from '@faker-js/faker';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

const LOCALES = ['en', 'en_GB', 'en_US', 'en_AU', 'en_CA', 'en_IE', 'en_ZA', 'de', 'fr', 'es', 'it',
  'nl', 'pt_BR', 'sv', 'nb_NO', 'pl', 'ja', 'zh_CN'];

// module -> definitions that the generator reads, each with an optional
// reduction of the package's shape to what is used.
const onlyKeys = (...keys) => (v) => Object.fromEntries(keys.filter((k) => k in v).map((k) => [k, v[k]]));
const WANTED = {
  person: {
    first_name: null, last_name: null, last_name_pattern: null, name: null,
    job_title_pattern: null, job_descriptor: null, job_area: null, job_type: null,
  },
  internet: { free_email: null, domain_suffix: null },
  phone_number: { format: onlyKeys('human') },
  company: { name_pattern: null, legal_entity_type: null, category: null },
  commerce: { department: null, product_name: null },
  finance: { currency: (v) => v.map((c) => c.code) },
  location: {
    street_address: onlyKeys('normal'), secondary_address: null, street_pattern: null, street_name: null,
    street_suffix: null, street_prefix: null, street_name_part: null, common_street_suffix: null,
    building_number: null, city_pattern: null, city_name: null, city_prefix: null, city_suffix: null,
    city_infix: null, postcode: null, state: null, country: null,
    country_code: (v) => v.map((c) => ({ alpha2: c.alpha2, alpha3: c.alpha3 })),
  },
  lorem: { word: null },
  color: { human: null },
  word: { adjective: null, noun: null },
};

function pick(definitions) {
  const out = {};
  for (const [module, keys] of Object.entries(WANTED)) {
    const source = definitions[module];
    if (!source) continue;
    const picked = {};
    for (const [key, reduce] of Object.entries(keys)) {
      if (!(key in source) || source[key] === undefined) continue;
      const value = source[key];
      // null marks a definition that does not apply to the locale: kept, so
      // that the generator does not fall back to another locale's data.
      picked[key] = value === null ? null : reduce ? reduce(value) : value;
    }
    if (Object.keys(picked).length > 0) out[module] = picked;
  }
  return out;
}

// Ireland has counties, not states: its "state" is its county list.
function amend(locale, data) {
  if (locale === 'en_IE') {
    const county = allLocales.en_IE.location?.county;
    if (!Array.isArray(county) || county.length === 0) throw new Error('en_IE has no county list.');
    data.location = { ...data.location, state: county };
  }
  return data;
}

function packageDir() {
  return path.dirname(path.dirname(require.resolve('@faker-js/faker')));
}

// Finds the object literal `{alpha:...,formats:[{country:...` in the bundled
// code and evaluates that literal alone (it holds only data and two small
// arrow functions) in an empty context.
function ibanFormats() {
  const dist = path.join(packageDir(), 'dist');
  for (const file of fs.readdirSync(dist).filter((f) => f.endsWith('.js')).sort()) {
    const text = fs.readFileSync(path.join(dist, file), 'utf8');
    const at = text.indexOf('formats:[{country:');
    if (at < 0) continue;
    const start = text.lastIndexOf('{alpha:', at);
    if (start < 0) continue;
    let depth = 0;
    let quote = null;
    let end = -1;
    for (let i = start; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        if (c === '\\') i++;
        else if (c === quote) quote = null;
        continue;
      }
      if (c === '`' || c === '"' || c === "'") quote = c;
      else if (c === '{') depth++;
      else if (c === '}' && --depth === 0) { end = i + 1; break; }
    }
    if (end < 0) break;
    const literal = vm.runInNewContext(`(${text.slice(start, end)})`, Object.create(null), { timeout: 1000 });
    const formats = literal.formats.map((f) => ({
      country: f.country,
      total: f.total,
      bban: f.bban.map((b) => ({ type: b.type, count: b.count })),
    }));
    for (const f of formats) {
      const length = 4 + f.bban.reduce((n, b) => n + b.count, 0);
      if (!/^[A-Z]{2}$/.test(f.country) || length !== f.total || f.bban.some((b) => !'nac'.includes(b.type)))
        throw new Error(`Unexpected IBAN format for ${f.country}.`);
    }
    return formats;
  }
  throw new Error('The IBAN formats were not found in the package; check the pinned version.');
}

function write(folder, name, value) {
  fs.writeFileSync(path.join(folder, name), JSON.stringify(value) + '\n');
}

function exportTo(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const version = JSON.parse(fs.readFileSync(path.join(packageDir(), 'package.json'), 'utf8')).version;
  const base = pick(allLocales.base);
  base.finance = { ...(base.finance ?? {}), iban_formats: ibanFormats() };
  write(folder, 'base.json', { package: { name: '@faker-js/faker', version }, ...base });
  for (const locale of LOCALES) {
    if (!allLocales[locale]) throw new Error(`The package has no locale ${locale}.`);
    write(folder, `${locale}.json`, amend(locale, pick(allLocales[locale])));
  }
  fs.copyFileSync(path.join(packageDir(), 'LICENSE'), path.join(folder, 'LICENSE'));
}

const output = process.argv[2];
if (!output) {
  console.error('Usage: node export.mjs <output folder>');
  process.exit(2);
}
exportTo(path.resolve(output));
