"""One table of all loci: the panel's counts from the loci table, the tags
and the pairs no SNP tells apart from tagsnp's report and --pairs table, and
the cross-validated accuracy when the typer ran."""
import os

COLUMNS = ["locus", "core", "region", "status", "haplotypes", "types", "singletons", "columns",
           "method", "tags", "pairs", "not_separable", "not_separated", "haplotypes_correct_%",
           "diploids_correct_%", "ceiling_%", "tag_snps"]
ACCURACY = ["haplotypes_correct_%", "diploids_correct_%", "ceiling_%"]


def read_tags(path):
    """The tag SNPs of a report: the names after the line of dashes."""
    with open(path) as report:
        lines = report.read().splitlines()
    dashes = next(i for i, line in enumerate(lines) if line.startswith("-----"))
    return [line for line in lines[dashes + 1:] if line]


def read_pairs(path):
    """Pairs, pairs no usable SNP tells apart, pairs no chosen SNP does."""
    with open(path) as table:
        header = next(table).rstrip("\n").split("\t")
        rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in table]
    not_separable = sum(row["separating_snps"] == "0" for row in rows)
    not_separated = sum(row["separated"] == "0" for row in rows)
    return len(rows), not_separable, not_separated


def read_accuracy(path):
    """From the typer's --cv figures: the % of held-out haplotypes and of
    diploid people given the correct unique call, and the ceiling's % for
    haplotypes."""
    rows = {}
    with open(path) as figures:
        lines = [line.rstrip("\n").split("\t") for line in figures]
    header = next(i for i, fields in enumerate(lines) if fields[0] == "outcome")
    names = lines[header]
    for fields in lines[header + 1:]:
        if len(fields) != len(names):
            break
        rows[fields[0]] = dict(zip(names, fields))
    # The posterior typer's calls made and right; the consensus typer's unique and right.
    right = rows["called_right"] if "called_right" in rows else rows["correct_unique"]
    return [right["haplotypes_%"], right["diploids_%"], rows["ceiling_correct"]["haplotypes_%"]]


def locus_files(paths, locus, suffix):
    return next(path for path in paths if os.path.basename(path) == locus + suffix)


def main(inputs, output, params):
    with open(inputs.loci) as table:
        header = next(table).rstrip("\n").split("\t")
        loci = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in table]
    cv = list(inputs.cv) if hasattr(inputs, "cv") else []
    rows = []
    for locus in loci:
        row = {"locus": locus["name"], "method": params.method, "tags": "NA", "pairs": "NA",
               "not_separable": "NA", "not_separated": "NA", "tag_snps": ""}
        row.update({column: "NA" for column in ACCURACY})
        for key in ("core", "region", "status", "haplotypes", "types", "singletons", "columns"):
            row[key] = locus[key]
        if locus["status"] == "written":
            tags = read_tags(locus_files(inputs.reports, locus["name"], ".tagSNP.out"))
            pairs = read_pairs(locus_files(inputs.pairs, locus["name"], ".pairs.tsv"))
            row.update(tags=str(len(tags)), tag_snps=",".join(tags), pairs=str(pairs[0]),
                       not_separable=str(pairs[1]), not_separated=str(pairs[2]))
            if cv:
                figures = read_accuracy(locus_files(cv, locus["name"], ".tsv"))
                row.update(zip(ACCURACY, figures))
        rows.append(row)
    with open(output[0], "w") as summary:
        summary.write("\t".join(COLUMNS) + "\n")
        for row in rows:
            summary.write("\t".join(row[column] for column in COLUMNS) + "\n")


main(snakemake.input, snakemake.output, snakemake.params)  # noqa: F821
