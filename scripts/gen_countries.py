#!/usr/bin/env python3
"""Generates app/core/utils/country/countries_data.cpp, the built-in country table.

Sources (Debian packages installed by scripts/setup):
  - iso-codes: the ISO 3166-1 list and its translations (gettext catalogues);
  - ruby-countries: coordinates, and translations where iso-codes has none.
The row list below fixes the order, the codes and the English names; OVERRIDES hold the values
that must be exactly as given. Run once and commit the result:
    scripts/gen_countries.py > app/core/utils/country/countries_data.cpp
"""

import gettext
import json
import os
import sys

ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
LOCALE_DIR = "/usr/share/locale"
RUBY_CACHE = "/usr/share/rubygems-integration/all/gems/countries-3.0.0/lib/countries/cache"

# Translation key -> (iso-codes locale, ruby-countries locale) to take it from.
LANGUAGES = {
    "br": ("pt_BR", "pt"),  # Brazilian Portuguese
    "de": ("de", "de"),
    "es": ("es", "es"),
    "fa": ("fa", "fa"),
    "fr": ("fr", "fr"),
    "hr": ("hr", "hr"),
    "it": ("it", "it"),
    "ja": ("ja", "ja"),
    "nl": ("nl", "nl"),
    "pt": ("pt", "pt"),
    "hu": ("hu", "hu"),
    "ar": ("ar", "ar"),
    "pl": ("pl", "pl"),
    "se": ("sv", "sv"),
}
USUAL = ["br", "de", "es", "fa", "fr", "hr", "it", "ja", "nl", "pt", "hu", "ar"]
# Rows that lack some of the usual keys, and rows that hold extra ones.
MISSING = {
    "BJ": {"hu"}, "VI": {"hr"}, "IR": {"it"}, "BQ": {"es", "hr", "ja", "nl"},
    "CW": {"es", "hr", "ja"}, "SX": {"es", "hr", "ja"}, "XK": {"de", "fr", "it", "ja", "nl"},
}
EXTRA = {code: ["pl"] for code in ("AF", "AL", "DZ", "AS", "AD")}
EXTRA.update({code: ["se"] for code in ("BQ", "KY", "CW", "MF", "SX", "GS")})
KEY_ORDER = ["br", "de", "es", "fa", "fr", "hr", "it", "ja", "nl", "pl", "pt", "hu", "ar", "se"]

OVERRIDES = {
    "AF": {"latlng": [33, 65], "translations": {
        "br": "Afeganistão", "de": "Afghanistan", "es": "Afganistán", "fa": "افغانستان",
        "fr": "Afghanistan", "hr": "Afganistan", "it": "Afghanistan", "ja": "アフガニスタン",
        "nl": "Afghanistan", "pl": "Afganistan", "pt": "Afeganistão", "hu": "Afganisztán",
        "ar": "أفغانستان"}},
    "US": {"latlng": [38, -97], "translations": {"fa": "آمریکا"}},
    "IR": {"latlng": [32, 53], "translations": {"fa": "ایران"}},
    "UM": {"latlng": []},
    "XK": {"latlng": [42.666667, 21.166667], "translations": {
        "br": "Kosovo", "es": "Kosovo", "fa": "کوزوو", "hr": "Kosovo", "pt": "Kosovo",
        "hu": "Koszovó", "ar": "كوسوفو"}},
    "XX": {"latlng": [-20, 30], "translations": dict(
        {k: "Other" for k in ["br", "de", "es", "fr", "hr", "it", "ja", "nl", "pt", "hu", "ar"]},
        fa="دیگر")},
}

# The rows in their fixed order: alpha-2 code, alpha-3 code, English name.
ROWS = [
    ('AF', 'AFG', 'Afghanistan'),
    ('AL', 'ALB', 'Albania'),
    ('DZ', 'DZA', 'Algeria'),
    ('AS', 'ASM', 'American Samoa'),
    ('AD', 'AND', 'Andorra'),
    ('AO', 'AGO', 'Angola'),
    ('AI', 'AIA', 'Anguilla'),
    ('AQ', 'ATA', 'Antarctica'),
    ('AG', 'ATG', 'Antigua and Barbuda'),
    ('AR', 'ARG', 'Argentina'),
    ('AM', 'ARM', 'Armenia'),
    ('AW', 'ABW', 'Aruba'),
    ('AU', 'AUS', 'Australia'),
    ('AT', 'AUT', 'Austria'),
    ('AZ', 'AZE', 'Azerbaijan'),
    ('BS', 'BHS', 'Bahamas'),
    ('BH', 'BHR', 'Bahrain'),
    ('BD', 'BGD', 'Bangladesh'),
    ('BB', 'BRB', 'Barbados'),
    ('BY', 'BLR', 'Belarus'),
    ('BE', 'BEL', 'Belgium'),
    ('BZ', 'BLZ', 'Belize'),
    ('BJ', 'BEN', 'Benin'),
    ('BM', 'BMU', 'Bermuda'),
    ('BT', 'BTN', 'Bhutan'),
    ('BO', 'BOL', 'Bolivia (Plurinational State of)'),
    ('BQ', 'BES', 'Bonaire, Sint Eustatius and Saba'),
    ('BA', 'BIH', 'Bosnia and Herzegovina'),
    ('BW', 'BWA', 'Botswana'),
    ('BV', 'BVT', 'Bouvet Island'),
    ('BR', 'BRA', 'Brazil'),
    ('IO', 'IOT', 'British Indian Ocean Territory'),
    ('UM', 'UMI', 'United States Minor Outlying Islands'),
    ('VG', 'VGB', 'Virgin Islands (British)'),
    ('VI', 'VIR', 'Virgin Islands (U.S.)'),
    ('BN', 'BRN', 'Brunei Darussalam'),
    ('BG', 'BGR', 'Bulgaria'),
    ('BF', 'BFA', 'Burkina Faso'),
    ('BI', 'BDI', 'Burundi'),
    ('KH', 'KHM', 'Cambodia'),
    ('CM', 'CMR', 'Cameroon'),
    ('CA', 'CAN', 'Canada'),
    ('CV', 'CPV', 'Cabo Verde'),
    ('KY', 'CYM', 'Cayman Islands'),
    ('CF', 'CAF', 'Central African Republic'),
    ('TD', 'TCD', 'Chad'),
    ('CL', 'CHL', 'Chile'),
    ('CN', 'CHN', 'China'),
    ('CX', 'CXR', 'Christmas Island'),
    ('CC', 'CCK', 'Cocos (Keeling) Islands'),
    ('CO', 'COL', 'Colombia'),
    ('KM', 'COM', 'Comoros'),
    ('CG', 'COG', 'Congo'),
    ('CD', 'COD', 'Congo (Democratic Republic of the)'),
    ('CK', 'COK', 'Cook Islands'),
    ('CR', 'CRI', 'Costa Rica'),
    ('HR', 'HRV', 'Croatia'),
    ('CU', 'CUB', 'Cuba'),
    ('CW', 'CUW', 'Curaçao'),
    ('CY', 'CYP', 'Cyprus'),
    ('CZ', 'CZE', 'Czech Republic'),
    ('DK', 'DNK', 'Denmark'),
    ('DJ', 'DJI', 'Djibouti'),
    ('DM', 'DMA', 'Dominica'),
    ('DO', 'DOM', 'Dominican Republic'),
    ('EC', 'ECU', 'Ecuador'),
    ('EG', 'EGY', 'Egypt'),
    ('SV', 'SLV', 'El Salvador'),
    ('GQ', 'GNQ', 'Equatorial Guinea'),
    ('ER', 'ERI', 'Eritrea'),
    ('EE', 'EST', 'Estonia'),
    ('ET', 'ETH', 'Ethiopia'),
    ('FK', 'FLK', 'Falkland Islands (Malvinas)'),
    ('FO', 'FRO', 'Faroe Islands'),
    ('FJ', 'FJI', 'Fiji'),
    ('FI', 'FIN', 'Finland'),
    ('FR', 'FRA', 'France'),
    ('GF', 'GUF', 'French Guiana'),
    ('PF', 'PYF', 'French Polynesia'),
    ('TF', 'ATF', 'French Southern Territories'),
    ('GA', 'GAB', 'Gabon'),
    ('GM', 'GMB', 'Gambia'),
    ('GE', 'GEO', 'Georgia'),
    ('DE', 'DEU', 'Germany'),
    ('GH', 'GHA', 'Ghana'),
    ('GI', 'GIB', 'Gibraltar'),
    ('GR', 'GRC', 'Greece'),
    ('GL', 'GRL', 'Greenland'),
    ('GD', 'GRD', 'Grenada'),
    ('GP', 'GLP', 'Guadeloupe'),
    ('GU', 'GUM', 'Guam'),
    ('GT', 'GTM', 'Guatemala'),
    ('GG', 'GGY', 'Guernsey'),
    ('GN', 'GIN', 'Guinea'),
    ('GW', 'GNB', 'Guinea-Bissau'),
    ('GY', 'GUY', 'Guyana'),
    ('HT', 'HTI', 'Haiti'),
    ('HM', 'HMD', 'Heard Island and McDonald Islands'),
    ('VA', 'VAT', 'Vatican City'),
    ('HN', 'HND', 'Honduras'),
    ('HU', 'HUN', 'Hungary'),
    ('IS', 'ISL', 'Iceland'),
    ('IN', 'IND', 'India'),
    ('ID', 'IDN', 'Indonesia'),
    ('CI', 'CIV', 'Ivory Coast'),
    ('IR', 'IRN', 'Iran (Islamic Republic of)'),
    ('IQ', 'IRQ', 'Iraq'),
    ('IE', 'IRL', 'Ireland'),
    ('IM', 'IMN', 'Isle of Man'),
    ('IL', 'ISR', 'Israel'),
    ('IT', 'ITA', 'Italy'),
    ('JM', 'JAM', 'Jamaica'),
    ('JP', 'JPN', 'Japan'),
    ('JE', 'JEY', 'Jersey'),
    ('JO', 'JOR', 'Jordan'),
    ('KZ', 'KAZ', 'Kazakhstan'),
    ('KE', 'KEN', 'Kenya'),
    ('KI', 'KIR', 'Kiribati'),
    ('KW', 'KWT', 'Kuwait'),
    ('KG', 'KGZ', 'Kyrgyzstan'),
    ('LA', 'LAO', "Lao People's Democratic Republic"),
    ('LV', 'LVA', 'Latvia'),
    ('LB', 'LBN', 'Lebanon'),
    ('LS', 'LSO', 'Lesotho'),
    ('LR', 'LBR', 'Liberia'),
    ('LY', 'LBY', 'Libya'),
    ('LI', 'LIE', 'Liechtenstein'),
    ('LT', 'LTU', 'Lithuania'),
    ('LU', 'LUX', 'Luxembourg'),
    ('MO', 'MAC', 'Macao'),
    ('MK', 'MKD', 'Macedonia (the former Yugoslav Republic of)'),
    ('MG', 'MDG', 'Madagascar'),
    ('MW', 'MWI', 'Malawi'),
    ('MY', 'MYS', 'Malaysia'),
    ('MV', 'MDV', 'Maldives'),
    ('ML', 'MLI', 'Mali'),
    ('MT', 'MLT', 'Malta'),
    ('MH', 'MHL', 'Marshall Islands'),
    ('MQ', 'MTQ', 'Martinique'),
    ('MR', 'MRT', 'Mauritania'),
    ('MU', 'MUS', 'Mauritius'),
    ('YT', 'MYT', 'Mayotte'),
    ('MX', 'MEX', 'Mexico'),
    ('FM', 'FSM', 'Micronesia (Federated States of)'),
    ('MD', 'MDA', 'Moldova (Republic of)'),
    ('MC', 'MCO', 'Monaco'),
    ('MN', 'MNG', 'Mongolia'),
    ('ME', 'MNE', 'Montenegro'),
    ('MS', 'MSR', 'Montserrat'),
    ('MA', 'MAR', 'Morocco'),
    ('MZ', 'MOZ', 'Mozambique'),
    ('MM', 'MMR', 'Myanmar'),
    ('NA', 'NAM', 'Namibia'),
    ('NR', 'NRU', 'Nauru'),
    ('NP', 'NPL', 'Nepal'),
    ('NL', 'NLD', 'Netherlands'),
    ('NC', 'NCL', 'New Caledonia'),
    ('NZ', 'NZL', 'New Zealand'),
    ('NI', 'NIC', 'Nicaragua'),
    ('NE', 'NER', 'Niger'),
    ('NG', 'NGA', 'Nigeria'),
    ('NU', 'NIU', 'Niue'),
    ('NF', 'NFK', 'Norfolk Island'),
    ('KP', 'PRK', "Korea (Democratic People's Republic of)"),
    ('MP', 'MNP', 'Northern Mariana Islands'),
    ('NO', 'NOR', 'Norway'),
    ('OM', 'OMN', 'Oman'),
    ('PK', 'PAK', 'Pakistan'),
    ('PW', 'PLW', 'Palau'),
    ('PS', 'PSE', 'Palestine, State of'),
    ('PA', 'PAN', 'Panama'),
    ('PG', 'PNG', 'Papua New Guinea'),
    ('PY', 'PRY', 'Paraguay'),
    ('PE', 'PER', 'Peru'),
    ('PH', 'PHL', 'Philippines'),
    ('PN', 'PCN', 'Pitcairn'),
    ('PL', 'POL', 'Poland'),
    ('PT', 'PRT', 'Portugal'),
    ('PR', 'PRI', 'Puerto Rico'),
    ('QA', 'QAT', 'Qatar'),
    ('XK', 'KOS', 'Republic of Kosovo'),
    ('RE', 'REU', 'Réunion'),
    ('RO', 'ROU', 'Romania'),
    ('RU', 'RUS', 'Russian Federation'),
    ('RW', 'RWA', 'Rwanda'),
    ('BL', 'BLM', 'Saint Barthélemy'),
    ('SH', 'SHN', 'Saint Helena, Ascension and Tristan da Cunha'),
    ('KN', 'KNA', 'Saint Kitts and Nevis'),
    ('LC', 'LCA', 'Saint Lucia'),
    ('MF', 'MAF', 'Saint Martin (French part)'),
    ('PM', 'SPM', 'Saint Pierre and Miquelon'),
    ('VC', 'VCT', 'Saint Vincent and the Grenadines'),
    ('WS', 'WSM', 'Samoa'),
    ('SM', 'SMR', 'San Marino'),
    ('ST', 'STP', 'Sao Tome and Principe'),
    ('SA', 'SAU', 'Saudi Arabia'),
    ('SN', 'SEN', 'Senegal'),
    ('RS', 'SRB', 'Serbia'),
    ('SC', 'SYC', 'Seychelles'),
    ('SL', 'SLE', 'Sierra Leone'),
    ('SG', 'SGP', 'Singapore'),
    ('SX', 'SXM', 'Sint Maarten (Dh part)'),
    ('SK', 'SVK', 'Slovakia'),
    ('SI', 'SVN', 'Slovenia'),
    ('SB', 'SLB', 'Solomon Islands'),
    ('SO', 'SOM', 'Somalia'),
    ('ZA', 'ZAF', 'South Africa'),
    ('GS', 'SGS', 'South Georgia and the South Sandwich Islands'),
    ('KR', 'KOR', 'Korea (Republic of)'),
    ('SS', 'SSD', 'South Sudan'),
    ('ES', 'ESP', 'Spain'),
    ('LK', 'LKA', 'Sri Lanka'),
    ('SD', 'SDN', 'Sudan'),
    ('SR', 'SUR', 'Suriname'),
    ('SJ', 'SJM', 'Svalbard and Jan Mayen'),
    ('SZ', 'SWZ', 'Swaziland'),
    ('SE', 'SWE', 'Sweden'),
    ('CH', 'CHE', 'Switzerland'),
    ('SY', 'SYR', 'Syrian Arab Republic'),
    ('TW', 'TWN', 'Taiwan'),
    ('TJ', 'TJK', 'Tajikistan'),
    ('TZ', 'TZA', 'Tanzania, United Republic of'),
    ('TH', 'THA', 'Thailand'),
    ('TL', 'TLS', 'Timor-Leste'),
    ('TG', 'TGO', 'Togo'),
    ('TK', 'TKL', 'Tokelau'),
    ('TO', 'TON', 'Tonga'),
    ('TT', 'TTO', 'Trinidad and Tobago'),
    ('TN', 'TUN', 'Tunisia'),
    ('TR', 'TUR', 'Turkey'),
    ('TM', 'TKM', 'Turkmenistan'),
    ('TC', 'TCA', 'Turks and Caicos Islands'),
    ('TV', 'TUV', 'Tuvalu'),
    ('UG', 'UGA', 'Uganda'),
    ('UA', 'UKR', 'Ukraine'),
    ('AE', 'ARE', 'United Arab Emirates'),
    ('GB', 'GBR', 'United Kingdom of Great Britain and Northern Ireland'),
    ('US', 'USA', 'USA'),
    ('UY', 'URY', 'Uruguay'),
    ('UZ', 'UZB', 'Uzbekistan'),
    ('VU', 'VUT', 'Vanuatu'),
    ('VE', 'VEN', 'Venezuela (Bolivarian Republic of)'),
    ('VN', 'VNM', 'Vietnam'),
    ('WF', 'WLF', 'Wallis and Futuna'),
    ('EH', 'ESH', 'Western Sahara'),
    ('YE', 'YEM', 'Yemen'),
    ('ZM', 'ZMB', 'Zambia'),
    ('ZW', 'ZWE', 'Zimbabwe'),
    ('XX', 'XXX', 'Other'),
]


def load_catalogues():
    out = {}
    for key, (iso_locale, _) in LANGUAGES.items():
        path = os.path.join(LOCALE_DIR, iso_locale, "LC_MESSAGES", "iso_3166-1.mo")
        if os.path.exists(path):
            with open(path, "rb") as f:
                out[key] = gettext.GNUTranslations(f)
    return out


def load_ruby_locale(locale):
    path = os.path.join(RUBY_CACHE, "locales", locale + ".json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def c_string(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def c_number(value):
    text = repr(float(value))
    return text if "e" in text or "." in text else text + ".0"


def main():
    with open(ISO_JSON, encoding="utf-8") as f:
        iso = {c["alpha_2"]: c for c in json.load(f)["3166-1"]}
    with open(os.path.join(RUBY_CACHE, "countries.json"), encoding="utf-8") as f:
        ruby = json.load(f)
    catalogues = load_catalogues()
    ruby_locales = {key: load_ruby_locale(loc) for key, (_, loc) in LANGUAGES.items()}

    assert len(ROWS) == 249, len(ROWS)
    translations = []  # (key, text)
    records = []
    for alpha2, alpha3, name in ROWS:
        override = OVERRIDES.get(alpha2, {})
        keys = [k for k in USUAL if k not in MISSING.get(alpha2, set())] + EXTRA.get(alpha2, [])
        keys.sort(key=KEY_ORDER.index)
        given = override.get("translations", {})
        first = len(translations)
        for key in keys:
            text = given.get(key)
            if text is None and alpha2 in iso:
                entry = iso[alpha2]
                source = entry.get("common_name", entry["name"])
                if key in catalogues:
                    text = catalogues[key].gettext(source)
                    if text == source:
                        text = catalogues[key].gettext(entry["name"])
                if (text is None or text in (source, entry["name"])) and alpha2 in ruby_locales[key]:
                    text = ruby_locales[key][alpha2]
                if text is None:
                    text = source
            if text is None:
                sys.exit("no %s translation for %s" % (key, alpha2))
            translations.append((key, text))
        if "latlng" in override:
            latlng = override["latlng"]
        else:
            geo = ruby.get(alpha2, {}).get("geo") or {}
            if "latitude" not in geo:
                sys.exit("no coordinates for %s" % alpha2)
            latlng = [round(geo["latitude"], 6), round(geo["longitude"], 6)]
        records.append((alpha2, alpha3, name, latlng, first, len(translations) - first))

    w = sys.stdout.write
    w("// Generated by scripts/gen_countries.py from Debian's iso-codes and ruby-countries data.\n")
    w("// Do not edit by hand: change the script and generate again.\n\n")
    w('#include "app/core/utils/country/countries_data.h"\n\n')
    w("namespace app::country_data {\n\n")
    w("const CountryTranslation kTranslations[] = {\n")
    for key, text in translations:
        w("    {%s, %s},\n" % (c_string(key), c_string(text)))
    w("};\n\n")
    w("const CountryRecord kRecords[] = {\n")
    for alpha2, alpha3, name, latlng, first, count in records:
        if latlng:
            coords = "true, %s, %s" % (c_number(latlng[0]), c_number(latlng[1]))
        else:
            coords = "false, 0.0, 0.0"
        w("    {%s, %s, %s, %s, %d, %d},\n" % (c_string(alpha2), c_string(alpha3), c_string(name),
                                             coords, first, count))
    w("};\n\n")
    w("const std::span<const CountryRecord> kCountryRecords(kRecords);\n")
    w("const std::span<const CountryTranslation> kCountryTranslations(kTranslations);\n\n")
    w("}  // namespace app::country_data\n")


if __name__ == "__main__":
    main()
