#!/usr/bin/env python3
"""Writes the sample disclosure libraries' example files, assembly templates and combined templates
as flat OpenDocument text files (what the stand-in Word reads) below sample/drive_c."""
import os
import sys
from xml.sax.saxutils import escape

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/" '
      'xmlns:kz="urn:kitra:office"')


def document(title, body, template=False):
    flag = ' kz:template="true"' if template else ''
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<office:document {NS} office:version="1.3" '
            f'office:mimetype="application/vnd.oasis.opendocument.text"{flag}>\n'
            f' <office:meta><dc:title>{escape(title)}</dc:title></office:meta>\n'
            ' <office:body>\n  <office:text>\n' + body + '  </office:text>\n </office:body>\n</office:document>\n')


def paragraphs(texts, indent='   '):
    return ''.join(f'{indent}<text:p>{escape(t)}</text:p>\n' for t in texts)


def example_body(heading, texts):
    return f'   <text:h text:outline-level="2">{escape(heading)}</text:h>\n' + paragraphs(texts)


def example_table(n, heading, texts):
    cell = (f'      <text:h text:outline-level="2">{escape(heading)}</text:h>\n' + paragraphs(texts, '      '))
    return (f'   <table:table table:name="Example{n}">\n    <table:table-column/>\n    <table:table-row>\n'
            '     <table:table-cell office:value-type="string">\n' + cell +
            '     </table:table-cell>\n    </table:table-row>\n   </table:table>\n')


# name, heading, paragraphs (the texts the searches look for)
EXAMPLES = [
    ('Accounting Policies', 'Summary of Significant Accounting Policies', [
        'The Company maintains its accounts on the accrual basis of accounting.',
        'The preparation of financial statements requires management to make estimates and assumptions.']),
    ('Cash', 'Cash and Cash Equivalents', [
        'The Company considers all highly liquid investments with an original maturity of three months or less '
        'to be cash equivalents.',
        'Cash balances at times exceed the federally insured limits.']),
    ('Concentrations', 'Concentrations of Credit Risk', [
        'Sales to the two largest customers represent 40 percent of revenue.',
        'The grey market for the products is not material to the Company.']),
    ('Current Assets', 'Classification of Current Assets', [
        'CURRENT ASSETS include cash, receivables and inventories expected to be realized within one year.']),
    ('Going Concern', 'Substantial Doubt About the Ability to Continue', [
        'The Company has suffered recurring losses from operations.',
        'Management plans to obtain additional financing in the coming year.']),
    ('Inventories', 'Inventories', [
        'Inventories are stated at the lower of cost or market, cost being determined on the first-in, '
        'first-out method.',
        'Obsolete items in the gray area between raw materials and work in process are written down.']),
    ('Leases', 'Operating Leases', [
        'The Company leases its office space under an operating lease expiring in five years.',
        'Assets current under capital leases are not material.']),
    ('Subsequent Events', 'Subsequent Events', [
        'Subsequent events have been evaluated through the date the financial statements were available '
        "to be issued, including the accounts of the subsidiary's \"new\" division."]),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def library_folder(root, ext, template_part, title, examples):
    for name, heading, texts in examples:
        write(os.path.join(root, f'{name}.{ext}'), document(name, example_body(heading, texts)))
    write(os.path.join(root, f'VQN.{template_part}'),
          document('Disclosure Assembly', f'   <text:h text:outline-level="1">{escape(title)}</text:h>\n', True))
    body = paragraphs(['Each example disclosure of the library stands in a table of its own.'])
    for n, (name, heading, texts) in enumerate(examples, 1):
        body += example_table(n, heading, texts)
        body += paragraphs([f'End of example {n}.', ''])
    write(os.path.join(root, f'All{ext}.dot'), document('All Example Disclosures', body, True))


def sample(source):
    kzm = os.path.join(source, 'sample', 'drive_c', 'Program Files', 'KZM')
    for year in ('2006', '2007'):
        examples = EXAMPLES if year == '2007' else EXAMPLES[:5]
        library_folder(os.path.join(kzm, 'VantrelLibrary', year), 'rdf', 'DLASSEMBLE.dot',
                       f'Example Disclosures {year}', examples)
    library_folder(os.path.join(kzm, 'VantrelTellan', '2007R'), 'rdt', 'DLTELLAN.dot',
                   'Example Disclosures of Governments', EXAMPLES[1:4])


if __name__ == '__main__':
    sample(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
